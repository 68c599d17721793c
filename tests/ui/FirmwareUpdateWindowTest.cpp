// The firmware window's content over scripted devices, painted headless: its layout, its rows'
// versions, states and battery check, the wireless warning's pages, its confirmation boxes, and the
// queue it runs through the shared updater (order, retries, devices that cannot be updated).
#include "UiImages.h"

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <firmware/Penrik2BackUp.h>
#include <firmware/Penrik2FactoryResetter.h>
#include <firmware/window/FirmwareUpdateComponent.h>
#include <firmware/window/FirmwareUpdateItem.h>
#include <firmware/window/FirmwareUpdateItemWithBattery.h>
#include <firmware/window/FirmwareUpdateLookAndFeel.h>
#include <firmware/window/WirelessWarning.h>

#include <support/CatalogueScope.h>
#include <support/MessageLoop.h>
#include <support/ScriptedFirmwareImages.h>
#include <support/ScriptedHidRig.h>
#include <support/ScriptedWiredUnit.h>
#include <support/SteppedClock.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using uitest::colourNear;
using uitest::pixel;
using testsupport::ScriptedHidRig;
using Item = FirmwareUpdateComponent::Item;
using UID = BaseSessionInfo::UID;

/** Whether some pixel inside area is within tolerance of colour: text is checked by its colour only. */
/** A flash image a unit could start from: a vector table, then bytes from the seed. */
std::vector<std::uint8_t> rawImage (std::size_t size, std::uint8_t seed = 7)
{
    std::vector<std::uint8_t> b { 0x00, 0x40, 0x00, 0x20, 0x01, 0x01, 0x00, 0x08 };
    // Each byte follows from its position and the seed, so images are repeatable and differ by
    // seed: with seed 7, byte 8 is 8 * 31 + 7 = 255 and byte 9 is 286, cut to 30.
    while (b.size() < size)
        b.push_back (static_cast<std::uint8_t> (b.size() * 31 + seed));
    // Matters only for a size below 8, where the table alone is already too long and is cut.
    b.resize (size);
    return b;
}

// Stops at the first match; the right and bottom edges are exclusive, and an empty area gives
// false. The tolerance is wide by default because the edges of text are blended with what lies
// behind them.
bool hasColourIn (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour, int tolerance = 40)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourNear (pixel (image, x, y), colour, tolerance))
                return true;
    return false;
}

/** The window's world: the devices' registry, the shared updater (with or without an offline
    firmware source), the device session over a registry of its own (its device objects then never
    talk to the devices updated here), the backup and the reset, and the component with the window's
    two properties. */
class FirmwareWindowTest : public testing::Test
{
protected:
    // Registers the product ids the tests plug in, each with a version and a name. Only product 30
    // also has a minimum version, which is what makes its update an erasing one. The thread starts
    // here for the backup and the reset; the objects under test wait for make().
    FirmwareWindowTest()
        : catalogue ({ { 8, { 1, 2, 3 }, "Wendro", std::nullopt },
                       { 26, { 2, 1, 3 }, "Quarn", std::nullopt },
                       { 30, { 2, 1, 9 }, "Penrik 2 TX", FirmwareVersion { 2, 1, 9 } },
                       { 41, { 1, 2, 0 }, "Penrik 2.5 TX", std::nullopt },
                       { 90, { 1, 1, 0 }, "Case", std::nullopt } })
    {
        background.startThread();
    }

    ~FirmwareWindowTest() override
    {
        // Each object goes before those it was built over: the component uses the session,
        // updater, backup and reset, and the updater uses the source. The background thread is
        // stopped last, with up to five seconds to finish, when nothing that uses it is left.
        component = nullptr;
        resetter = nullptr;
        backup = nullptr;
        session = nullptr;
        updater = nullptr;
        source = nullptr;
        units.clear();
        background.stopThread (5000);
    }

    /** withSource: an offline firmware source (the built-in images), so model updaters are made. */
    void make (bool withSource)
    {
        // Builds the objects in the order of their dependencies and then attaches the recorders. A
        // test calls it once, before it touches the component. Without a source no model updater
        // can be made, so each update started fails at once, which suits tests that only look at
        // the queue or the layout.
        if (withSource)
            source = std::make_unique<FirmwareDataOTA> (false, "", "", "", false, false, &clock, false);
        updater = std::make_unique<GenericFirmwareUpdater> (rig.registry(), source.get(), nullptr, &clock);
        session = std::make_unique<Session> (sessionRig.registry(), *updater, suspended);
        backup = std::make_unique<Penrik2BackUp> (rig.registry(), background, nullptr, &clock);
        resetter = std::make_unique<Penrik2FactoryResetter> (rig.registry(), background, &clock);
        component = std::make_unique<FirmwareUpdateComponent> (*session, rig.registry(), *updater, *backup, *resetter, shown, busy,
                                                               source.get());
        // An id of -1 means that the updater has no device; leaving it out keeps the list to the
        // devices that were started.
        updater->deviceId.changed.connect ([this] (int id) {
            if (id != -1)
                started.push_back (id);
        });
        updater->stateChanged.connect ([this] (FirmwareUpdater::State) { ++stateChanges; });
    }

    // The version is in USB's release number form, with the major part in the high byte and one
    // hex digit for each of the other two: 0x0213 is 2.1.3 and 0x0100 is 1.0.0.
    ScriptedHidRig::Plugged plug (std::uint16_t productId, const juce::String& serial, std::uint16_t version)
    {
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = productId;
        d.serialNumber = serial;
        d.versionNumber = version;
        return rig.plug (d);
    }

    // Plugs in a simulated unit that can go through a whole update, including its change to the
    // product id of the update mode. The fixture owns it through a pointer, so the returned
    // reference stays valid when more units are added. The rescan makes the registry notice it.
    testsupport::ScriptedWiredUnit& plugWired (std::uint16_t productId, std::uint16_t updateModeProductId, const juce::String& serial,
                                              std::array<std::uint8_t, 3> version)
    {
        testsupport::ScriptedWiredUnit::Config config;
        config.productId = productId;
        config.updateModeProductId = updateModeProductId;
        config.serialNumber = serial;
        config.version = version;
        units.push_back (std::make_unique<testsupport::ScriptedWiredUnit> (rig.system(), config));
        rig.registry().rescan();
        return *units.back();
    }

    // The row at that place in the list, counted from 0; the index must be below the number of
    // rows. The component owns the row, so the reference ends when the list is hidden or rebuilt.
    Item& row (int index) const
    {
        auto it = component->getItems().begin();
        std::advance (it, index);
        return **it;
    }

    // Declared first and so destroyed last: the catalogue entries stay in place for as long as any
    // other member exists.
    testsupport::CatalogueScope catalogue;
    ScriptedHidRig rig;
    ScriptedHidRig sessionRig;
    // Handed to the source, updater, backup and reset in make(), so their timing follows this
    // clock. A battery row made directly in a test is not given it.
    testsupport::SteppedClock clock;
    juce::TimeSliceThread background { "Mixora background" };
    std::vector<std::unique_ptr<testsupport::ScriptedWiredUnit>> units;
    std::unique_ptr<FirmwareDataOTA> source;
    std::unique_ptr<GenericFirmwareUpdater> updater;
    LocalProperty<bool> suspended { false };
    std::unique_ptr<Session> session;
    std::unique_ptr<Penrik2BackUp> backup;
    std::unique_ptr<Penrik2FactoryResetter> resetter;
    // The window's two properties, owned here in its place: setting shown builds or deletes the
    // rows, and busy locks the controls while an operation runs.
    LocalProperty<bool> shown { false }, busy { false };
    std::unique_ptr<FirmwareUpdateComponent> component;
    std::vector<int> started;   // the device ids the updater was given, in order
    // Counts the updater's state reports, which tells how often an update was really started.
    int stateChanges = 0;
};
} // namespace

//==============================================================================
TEST_F (FirmwareWindowTest, LaysOutAndPaintsTheListOfDevices)
{
    // Product 26 is at the catalogue's 2.1.3, while product 8 at 1.0.0 is behind its 1.2.3. One
    // row with an update is enough to enable Update All.
    plug (26, "current", 0x0213);
    plug (8, "older", 0x0100);
    make (false);
    shown.set (true);

    ASSERT_EQ (component->getItems().size(), 2u);
    EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (0, 0, 545, 410));
    EXPECT_EQ (component->updateAllButton.getBounds(), juce::Rectangle<int> (130, 352, 138, 33));
    EXPECT_EQ (component->closeButton.getBounds(), juce::Rectangle<int> (277, 352, 138, 33));
    EXPECT_EQ (component->getListViewport().getBounds(), juce::Rectangle<int> (38, 62, 468, 250));
    EXPECT_EQ (component->titleLabel.getText(), "Available Firmware Updates");
    EXPECT_EQ (component->subtitleLabel.getText(), "You may connect additional devices to check for updates.");
    EXPECT_TRUE (component->updateAllButton.isEnabled());
    EXPECT_TRUE (component->closeButton.isEnabled());

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (row (i).getBounds(), juce::Rectangle<int> (0, 55 * i, 463, 55));
        // Three buttons share this rectangle, so a row has to show at most one of them at a time.
        // The tick ends on the same right edge: 415 + 33 = 348 + 100 = 448.
        EXPECT_EQ (row (i).updateButton.getBounds(), juce::Rectangle<int> (348, 16, 100, 33));
        EXPECT_EQ (row (i).retryButton.getBounds(), juce::Rectangle<int> (348, 16, 100, 33));
        EXPECT_EQ (row (i).backupAndUpdateButton.getBounds(), juce::Rectangle<int> (348, 16, 100, 33));
        EXPECT_EQ (row (i).tick.getBounds(), juce::Rectangle<int> (415, 16, 33, 33));
        EXPECT_EQ (row (i).eraseUpdateButton.getBounds(), juce::Rectangle<int> (273, 16, 70, 33));
        EXPECT_EQ (row (i).progressBar.getBounds(), juce::Rectangle<int> (303, 22, 150, 20));
    }

    const auto image = uitest::paintComponent (*component);
    uitest::saveForReview (image, "FirmwareUpdateWindow");
    EXPECT_TRUE (colourNear (pixel (image, 5, 5), 0xffc4c4c4));
    EXPECT_TRUE (colourNear (pixel (image, 20, 200), 0xffc4c4c4));
    // One point on each side of the list. The viewport spans 38 to 506 across and 62 to 312 down,
    // and the frame lies just outside it: x = 35 is in its left strip, 34 to 37, and x = 508 in
    // its right one, 506 to 509.
    for (const auto& [x, y] : { std::pair { 35, 200 }, std::pair { 508, 200 }, std::pair { 270, 59 }, std::pair { 270, 314 } })
        EXPECT_TRUE (colourNear (pixel (image, x, y), 0xffffffff)) << "the frame at " << x << ", " << y;
    EXPECT_TRUE (colourNear (pixel (image, 33, 200), 0xffc4c4c4)) << "the frame is 4 px wide";
    EXPECT_TRUE (colourNear (pixel (image, 140, 360), 0xff5394f6)) << "Update All";
    EXPECT_TRUE (colourNear (pixel (image, 287, 360), 0xff7a7a7a)) << "Close";
}

TEST_F (FirmwareWindowTest, RowsShowTheirVersionsInTheirColours)
{
    make (false);
    // The colour depends on two things. Equal versions are green, or orange with an exclamation
    // mark if an update is still offered; differing versions are red, whichever is the newer.
    const struct
    {
        const char* label;
        FirmwareVersion current, latest;
        bool updateAvailable;
        const char* currentText;
        const char* latestText;
        juce::uint32 currentColour;
    } cases[] = {
        { "nothing known yet", { 255, 255, 255 }, { 255, 255, 255 }, false, "255.255.255", "", 0xff10c200 },
        { "equal, with an update", { 1, 2, 3 }, { 1, 2, 3 }, true, "1.2.3!", "", 0xffff9900 },
        { "older", { 1, 0, 0 }, { 1, 2, 3 }, true, "1.0.0", "1.2.3", 0xffc20000 },
        { "newer than the newest", { 3, 0, 0 }, { 1, 2, 3 }, false, "3.0.0", "1.2.3", 0xffc20000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The row is made on its own, outside the component's list, so its properties can be set
        // to any combination without a device behind them.
        Item item (makeDeviceUid (26, 5), "S", nullptr, 0, true, 0);
        item.currentVersion.set (c.current);
        item.latestVersion.set (c.latest);
        item.updateAvailable.set (c.updateAvailable);
        item.connected.set (true);

        EXPECT_EQ (item.getCurrentVersionText(), c.currentText);
        // The newest version is left blank when it equals the current one, as it would say nothing
        // new.
        EXPECT_EQ (item.getLatestVersionText(), c.latestText);
        // The flag alone chooses between tick and button, not a comparison of versions: 3.0.0
        // against 1.2.3 without an update shows the tick.
        EXPECT_EQ (item.tick.isVisible(), ! c.updateAvailable);
        EXPECT_EQ (item.updateButton.isVisible(), c.updateAvailable);

        const auto image = uitest::paintComponent (item);
        // The current version is drawn in columns 68 to 105 and the arrow with the newest one in
        // 106 to 163, so the two strips can be judged apart.
        EXPECT_TRUE (hasColourIn (image, { 68, 32, 38, 19 }, c.currentColour)) << "the current version";
        const bool arrow = *c.latestText != 0;
        EXPECT_EQ (hasColourIn (image, { 106, 32, 58, 19 }, 0xff000000, 60), arrow) << "the arrow and the newest version";
    }
}

TEST_F (FirmwareWindowTest, AFailedRowTellsWhatWentWrong)
{
    make (false);
    const struct
    {
        const char* label;
        bool connected, backupFailed;
        bool retry, plug;
    } cases[] = {
        { "unplugged", false, false, false, true },
        { "could not update", true, false, true, false },
        { "backup error", true, true, false, false },   // only an erasing row is backed up
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Item item (makeDeviceUid (26, 5), "S", nullptr, 0, true, 0);
        item.currentVersion.set ({ 1, 0, 0 });
        item.latestVersion.set ({ 2, 0, 0 });
        item.updateAvailable.set (true);
        item.connected.set (c.connected);
        // Each case has exactly one kind of failure: either the update failed or the backup did.
        // The two settings below turn the backup case into an erasing row.
        item.failed.set (! c.backupFailed);
        item.backupFailed.set (c.backupFailed);
        item.resetAfterUpdate.set (c.backupFailed);
        item.offerBackup.set (c.backupFailed);

        // Retry needs a connected device. An unplugged row gets the picture of a plug in its
        // place, and a failed backup gets neither.
        EXPECT_EQ (item.retryButton.isVisible(), c.retry);
        // The update button stays hidden in all three cases although an update is available: a
        // failure takes precedence.
        EXPECT_FALSE (item.updateButton.isVisible());
        const auto image = uitest::paintComponent (item);
        uitest::saveForReview (image, juce::String ("FirmwareRowFailed-") + c.label);
        EXPECT_TRUE (hasColourIn (image, { 68, 32, 120, 19 }, 0xffff9900)) << "the outcome in orange";
        // The picture has two parts, one above the other: the green arrow in rows 15 to 29 and the
        // black plug from row 30 down.
        EXPECT_EQ (hasColourIn (image, { 321, 15, 10, 15 }, 0xff6dcc4c, 30), c.plug) << "the plug's arrow";
        EXPECT_EQ (hasColourIn (image, { 321, 30, 10, 19 }, 0xff000000, 30), c.plug) << "the plug";
    }
}

TEST_F (FirmwareWindowTest, ABatteryRowOffersNothingUntilItHasAskedTheDevice)
{
    make (false);
    const auto tx = rig.plug (41, 37, "tx");   // a wireless unit's 36-byte packets
    FirmwareUpdateComponent::ItemWithBattery item (rig.registry(), makeDeviceUid (41, tx.id), "tx", nullptr);
    item.currentVersion.set ({ 1, 0, 0 });
    item.latestVersion.set ({ 1, 2, 0 });
    item.updateAvailable.set (true);
    // The reply has to be scripted before the row is connected, because connecting is what starts
    // the battery check.
    tx.device->answer ({ 9, 0 }, { { { 9, 0, 0x41, 4 } } });   // the battery at 4 %

    const auto startedAt = juce::Time::getMillisecondCounter();
    item.connected.set (true);
    // State 1 is a check under way and state 2 a check with its answer in. During the first, the
    // row holds the device's claim and offers neither the button nor the tick.
    EXPECT_EQ (item.getBatteryState(), 1);
    EXPECT_TRUE (item.holdsClaim());
    EXPECT_FALSE (item.updateButton.isVisible());
    EXPECT_FALSE (item.tick.isVisible());
    auto image = uitest::paintComponent (item);
    EXPECT_TRUE (hasColourIn (image, { 300, 0, 143, 55 }, 0xff000000, 60)) << "Checking Battery";

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return item.getBatteryState() == 2; }, 10000));
    // The reply is ready at once, yet the checking text stays for at least 1.5 seconds, measured
    // in real time.
    EXPECT_GE (juce::Time::getMillisecondCounter() - startedAt, 1500u);
    // 4 % is below the limit of 5 %, so the button stays away even though an update is available.
    EXPECT_TRUE (item.batteryLow.get());
    EXPECT_FALSE (item.updateButton.isVisible());
    image = uitest::paintComponent (item);
    uitest::saveForReview (image, "FirmwareRowBatteryLow");
    EXPECT_TRUE (hasColourIn (image, { 300, 0, 143, 55 }, 0xffc20000)) << "Battery <5%";

    // Locking gives the claim up so that a running operation can have the device. Unlocking takes
    // it back but keeps the earlier battery result.
    item.locked.set (true);
    EXPECT_FALSE (item.holdsClaim()) << "released while an operation runs";
    item.locked.set (false);
    EXPECT_TRUE (item.holdsClaim());
    EXPECT_EQ (item.getBatteryState(), 2) << "no new check on unlocking";
}

TEST_F (FirmwareWindowTest, TheWarningShowsItsPagesAndReportsGoingAhead)
{
    make (false);
    auto& warning = component->getWarning();
    int continued = 0;
    // Counts requests to go ahead, so that the way back out of the warning can be shown to send
    // none.
    warning.continueRequested.connect ([&] { ++continued; });

    warning.shown.set (true);
    EXPECT_TRUE (warning.isVisible());
    EXPECT_EQ (warning.getBounds(), component->getLocalBounds());
    // The two pages use the same two places: the button that goes on is at y = 310 and the one
    // that holds back at y = 355. Visibility alone decides which page's pair can be pressed.
    EXPECT_EQ (warning.readyButton.getBounds(), juce::Rectangle<int> (39, 310, 467, 39));
    EXPECT_EQ (warning.notAllButton.getBounds(), juce::Rectangle<int> (39, 355, 467, 39));
    EXPECT_EQ (warning.continueAnywayButton.getBounds(), juce::Rectangle<int> (39, 310, 467, 39));
    EXPECT_EQ (warning.goBackButton.getBounds(), juce::Rectangle<int> (39, 355, 467, 39));
    EXPECT_TRUE (warning.readyButton.isVisible());
    EXPECT_FALSE (warning.goBackButton.isVisible());
    auto image = uitest::paintComponent (warning);
    uitest::saveForReview (image, "WirelessWarningIntro");
    EXPECT_TRUE (colourNear (pixel (image, 5, 200), 0xffc4c4c4));
    EXPECT_TRUE (colourNear (pixel (image, 45, 320), 0xff5394f6));
    EXPECT_TRUE (colourNear (pixel (image, 45, 365), 0xff7a7a7a));
    EXPECT_TRUE (hasColourIn (image, { 72, 150, 400, 120 }, 0xff000000, 60)) << "the three paragraphs";

    // Saying that not all is ready does not close the warning but leads to its second page. The
    // click arrives through the message loop, hence the wait.
    warning.notAllButton.triggerClick();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return warning.mode.get() == FirmwareUpdateComponent::WirelessWarning::ModeType::Caution; }));
    EXPECT_FALSE (warning.readyButton.isVisible());
    EXPECT_TRUE (warning.goBackButton.isVisible());
    image = uitest::paintComponent (warning);
    uitest::saveForReview (image, "WirelessWarningCaution");
    EXPECT_TRUE (hasColourIn (image, { 39, 161, 57, 50 }, 0xffffb800, 10)) << "the warning icon";
    // The same spot was blue on the first page; red now marks the button that continues in spite
    // of the caution.
    EXPECT_TRUE (colourNear (pixel (image, 45, 320), 0xffc20000));

    warning.goBackButton.triggerClick();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! warning.isVisible(); }));
    EXPECT_EQ (continued, 0);

    // The warning was left on its caution page, so opening it again must put the mode back to the
    // first one.
    warning.shown.set (true);
    EXPECT_EQ (warning.mode.get(), FirmwareUpdateComponent::WirelessWarning::ModeType::Intro) << "it starts on its first page";
}

TEST_F (FirmwareWindowTest, ConfirmationsPutNoOnEscapeAndARedYesOnReturn)
{
    FirmwareUpdateComponent::LookAndFeel lookAndFeel;
    // The look and feel hands over a raw pointer, and the caller has to delete the box.
    std::unique_ptr<juce::AlertWindow> box (lookAndFeel.createAlertWindow ("Are you sure?", "message", "No", "Yes", {},
                                                                            juce::MessageBoxIconType::NoIcon, 2, nullptr));
    juce::Array<juce::TextButton*> buttons;
    // The box has other children besides its buttons, so they are picked out by type. Their order
    // among the children is the order checked below: No first, then Yes.
    for (auto* child : box->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            buttons.add (b);
    ASSERT_EQ (buttons.size(), 2);
    EXPECT_EQ (buttons[0]->getButtonText(), "No");
    EXPECT_TRUE (buttons[0]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (buttons[1]->getButtonText(), "Yes");
    EXPECT_TRUE (buttons[1]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));

    const auto widths = lookAndFeel.getWidthsForTextButtons (*box, buttons);
    EXPECT_EQ (widths, juce::Array<int> ({ 112, 112 }));
    EXPECT_EQ (buttons[0]->findColour (juce::TextButton::buttonColourId).getARGB(), 0xff7a7a7au);
    EXPECT_EQ (buttons[1]->findColour (juce::TextButton::buttonColourId).getARGB(), 0xffc20000u);
    // The same height as the window's own Update All and Close buttons.
    EXPECT_EQ (lookAndFeel.getAlertWindowButtonHeight(), 33);
}

//==============================================================================
TEST_F (FirmwareWindowTest, UpdateAllTakesTheChargingCaseLastAndNeverAnErasingRow)
{
    // The charging case is plugged in second, so finding it at the end of the queue cannot come
    // from the order of plugging in.
    const auto quarn = plug (26, "Q1", 0x0100);
    const auto chargingCase = plug (90, "C1", 0x0100);
    const auto wendro = plug (8, "W1", 0x0100);
    const auto transmitter = plug (30, "T1", 0x0200);   // below its minimum 2.1.9: its update erases it
    make (false);   // no updater is made for any of them: each fails at once and the queue goes on
    shown.set (true);

    auto* erasing = component->findItem (makeDeviceUid (30, transmitter.id));
    ASSERT_NE (erasing, nullptr);
    EXPECT_TRUE (erasing->offerBackup.get());
    EXPECT_TRUE (erasing->resetAfterUpdate.get());

    component->updateAll();
    auto& warning = component->getWarning();
    ASSERT_TRUE (warning.isVisible()) << "a wireless row: the warning first";
    // An invalid target means that the warning was raised for the whole list and not for a single
    // row. Nothing may start until it is answered.
    EXPECT_EQ (warning.target.get(), UID::invalid());
    EXPECT_TRUE (started.empty());

    // Going ahead runs the whole queue: with no updater to be made, each device fails immediately
    // and the next one is taken.
    warning.readyButton.triggerClick();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! warning.isVisible(); }));

    // The ids come from the rig, so the expected order is worked out: the two wired devices sorted
    // by id, then the case, whatever its own id is.
    std::vector<int> wired { quarn.id, wendro.id };
    std::sort (wired.begin(), wired.end());   // the list is in ascending device ids
    EXPECT_EQ (started, (std::vector<int> { wired[0], wired[1], chargingCase.id }));
    // A row is found by product and device id together, so each started id is mapped back to its
    // product: 90 for the case, 26 or 8 for the others.
    for (const int id : started)
        EXPECT_TRUE (component->findItem (makeDeviceUid (id == chargingCase.id ? 90 : id == quarn.id ? 26 : 8, id))->failed.get());
    // The erasing row was neither started nor marked as failed: Update All passes it over and
    // leaves it to its own button.
    EXPECT_FALSE (erasing->failed.get());
    EXPECT_FALSE (busy.get()) << "nothing is left running";
    EXPECT_TRUE (component->closeButton.isEnabled());
    EXPECT_EQ (updater->deviceId.get(), -1);
}

TEST_F (FirmwareWindowTest, AFailingUpdateIsTriedFourTimesThenTheNextDeviceStarts)
{
    // Every attempt begins with the reset into the update mode ('R'), which the first unit refuses: it
    // stays in normal mode under its id, so the window tries it again.
    testsupport::ScriptedFirmwareImages images ({ { "quarn.bin", rawImage (100) } });
    // Serials whose ids put the refusing unit first in the list.
    auto& refusing = plugWired (26, 27, "Q2", { 2, 0, 2 });
    auto& fine = plugWired (26, 27, "Q1", { 2, 0, 2 });
    // Answers every reset request with a refusal, so this unit never leaves normal mode and each
    // attempt fails in its first step.
    refusing.answerReset (static_cast<std::uint8_t> ('N'));
    make (true);
    shown.set (true);
    ASSERT_EQ (component->getItems().size(), 2u);

    int finishes = 0;
    updater->finished.connect ([&] (FirmwareUpdater::State) { ++finishes; });
    component->updateAll();
    // Five finishes are four failed attempts on the first unit and one update of the second.
    // Waiting for busy to clear as well lets the queue wind up before the rows are checked.
    const bool ended = testsupport::runMessageLoopUntil ([&] { return finishes >= 5 && ! busy.get(); }, 20000);
    ASSERT_TRUE (ended) << "finishes " << finishes << " starts " << stateChanges << " letters " << refusing.getLetters() << " / "
                        << fine.getLetters() << " busy " << busy.get() << " started " << started.size();

    const auto letters = refusing.getLetters();
    EXPECT_EQ (letters, "RRRR") << "one reset per attempt: the updater is started once each time";
    // Four attempts on the refusing unit plus one on the other: a device started twice for one
    // attempt would raise this count.
    EXPECT_EQ (stateChanges, 5) << "one start report per attempt";
    EXPECT_EQ (fine.getLetters().front(), 'R');
    // Stops the test before the ranges and the index below would reach past the end of a shorter
    // list.
    ASSERT_GE (started.size(), 5u);
    EXPECT_EQ (std::count (started.begin(), started.begin() + 4, refusing.getDeviceId()), 4);
    EXPECT_EQ (started[4], fine.getDeviceId()) << "the next device started after the fourth failure";
    auto* failedRow = component->findItem (makeDeviceUid (26, refusing.getDeviceId()));
    ASSERT_NE (failedRow, nullptr);
    EXPECT_TRUE (failedRow->failed.get());
    EXPECT_TRUE (failedRow->retryButton.isVisible());
    // The earlier failures belong to the first row alone and must not carry over to the next
    // device.
    EXPECT_FALSE (component->findItem (makeDeviceUid (26, fine.getDeviceId()))->failed.get());
    EXPECT_TRUE (component->closeButton.isEnabled());
}

TEST_F (FirmwareWindowTest, ADeviceUnpluggedBeforeItsTurnFailsAndTheQueueGoesOn)
{
    testsupport::ScriptedFirmwareImages images ({ { "quarn.bin", rawImage (100) } });
    auto& first = plugWired (26, 27, "Q2", { 2, 0, 2 });   // first in the list: the lower id
    auto& second = plugWired (26, 27, "Q1", { 2, 0, 2 });
    first.answerReset (static_cast<std::uint8_t> ('N'));   // keeps the queue busy for four attempts
    make (true);
    shown.set (true);
    // Kept from the time the unit is plugged in: its row is looked up under this id after it has
    // left.
    const int secondId = second.getDeviceId();
    auto* secondRow = component->findItem (makeDeviceUid (26, secondId));
    ASSERT_NE (secondRow, nullptr);

    component->updateAll();
    // The first device starts within updateAll() itself, with no warning in between as both units
    // are wired. The second can therefore be removed while the queue is certainly busy.
    ASSERT_EQ (updater->deviceId.get(), first.getDeviceId());
    second.leave();   // before its turn: while an operation runs the list stays as it is
    rig.registry().rescan();
    // The very same row object has to be there after the rescan; a rebuilt list would leave this
    // pointer, and the queue's place in the list, pointing at nothing.
    ASSERT_EQ (component->findItem (makeDeviceUid (26, secondId)), secondRow);

    // The first unit uses up its four attempts before the second one's turn comes, so the failure
    // shows up only after a while.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return secondRow->failed.get() && ! busy.get(); }, 30000));
    EXPECT_EQ (updater->deviceId.get(), -1) << "no updater could be made for it: the id was taken back";
    EXPECT_TRUE (component->closeButton.isEnabled());
    EXPECT_FALSE (secondRow->connected.get());
    EXPECT_EQ (component->findItem (makeDeviceUid (26, secondId)), secondRow) << "a failed row stays";

    // Plugged in again, its own row updates it.
    second.comeBack (false);
    rig.registry().rescan();
    ASSERT_TRUE (secondRow->connected.get());
    ASSERT_TRUE (secondRow->retryButton.isVisible());
    secondRow->retryButton.triggerClick();
    // Three conditions, since busy is still clear right after the click and the failed mark may go
    // as soon as the retry begins: only bytes in the unit's flash show that the update went
    // through.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! busy.get() && ! secondRow->failed.get() && second.getFlash().size() > 0; }, 30000));
    EXPECT_EQ (second.getLetters().back(), 'R');
    EXPECT_FALSE (secondRow->failed.get());
}

TEST_F (FirmwareWindowTest, ADeviceUnpluggedMidUpdateFailsAndTheNextOneIsUpdated)
{
    testsupport::ScriptedFirmwareImages images ({ { "quarn.bin", rawImage (100) } });
    auto& leaving = plugWired (26, 27, "Q2", { 2, 0, 2 });   // first in the list: the lower id
    auto& staying = plugWired (26, 27, "Q1", { 2, 0, 2 });
    // The unit drops out after it has taken one block, so the failure comes in the middle of
    // writing and not at the reset.
    leaving.leaveAfterBlocks (1);
    make (true);
    shown.set (true);
    auto* leavingRow = component->findItem (makeDeviceUid (26, leaving.getDeviceId()));
    auto* stayingRow = component->findItem (makeDeviceUid (26, staying.getDeviceId()));
    ASSERT_NE (leavingRow, nullptr);
    ASSERT_NE (stayingRow, nullptr);

    int finishes = 0;
    updater->finished.connect ([&] (FirmwareUpdater::State) { ++finishes; });
    component->updateAll();
    // One finish for each device. A unit that refuses would be tried four times, but one that is
    // gone ends its turn with the first failure.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return finishes >= 2 && ! busy.get(); }, 30000));

    EXPECT_TRUE (leavingRow->failed.get());
    EXPECT_FALSE (leavingRow->connected.get()) << "shown as not connected";
    EXPECT_FALSE (stayingRow->failed.get());
    EXPECT_EQ (finishes, 2) << "a device that left is not tried again";
    EXPECT_TRUE (component->closeButton.isEnabled());
}

TEST_F (FirmwareWindowTest, BusyLocksEverythingAndNamesTheOperation)
{
    plug (26, "Q1", 0x0100);
    make (false);
    shown.set (true);

    // Set by hand, with no operation behind it, to show that the property alone locks the buttons,
    // changes the texts and tells the session.
    busy.set (true);
    EXPECT_EQ (component->titleLabel.getText(), "Update in Progress");
    EXPECT_EQ (component->subtitleLabel.getText(), "Please do not unplug any of your devices");
    EXPECT_TRUE (session->updateInProgress.get());
    EXPECT_FALSE (component->closeButton.isEnabled());
    EXPECT_FALSE (component->updateAllButton.isEnabled());
    EXPECT_FALSE (row (0).updateButton.isEnabled());

    // The title depends on who is at work: with a device id in the reset object it names the
    // factory reset, otherwise the update.
    resetter->deviceId.set (row (0).getUid().deviceId);
    // The value is true already, so the handling has to run again without a change of value to
    // pick up the new title.
    busy.assign (true);
    EXPECT_EQ (component->titleLabel.getText(), "Factory Reset in Progress") << "every assignment runs the handling";
    resetter->deviceId.set (-1);

    // Clearing the property must undo the lock in full, in the session as well as in the window
    // and its rows.
    busy.set (false);
    EXPECT_FALSE (session->updateInProgress.get());
    EXPECT_TRUE (component->closeButton.isEnabled());
    EXPECT_TRUE (row (0).updateButton.isEnabled());
}

TEST_F (FirmwareWindowTest, HidingDeletesEveryRowAndShowingRebuildsThem)
{
    const auto unit = plug (26, "Q1", 0x0100);
    make (false);
    shown.set (true);
    ASSERT_EQ (component->getItems().size(), 1u);

    shown.set (false);
    EXPECT_TRUE (component->getItems().empty());
    // Operation signals after the rows went reach nothing (AddressSanitizer would report a row).
    updater->progress.set (0.5);
    updater->message.set ("Device");
    updater->stateChanged (FirmwareUpdater::State::Updating);
    EXPECT_FALSE (busy.get()) << "not connected while hidden";

    shown.set (true);
    ASSERT_EQ (component->getItems().size(), 1u);
    // The rebuilt row is a new object but stands for the same device, as its id comes from the
    // registry.
    EXPECT_EQ (row (0).getUid(), makeDeviceUid (26, unit.id));

    // With no operation running, a removal rebuilds the list at once.
    rig.remove (unit);
    // Unlike during an operation, when a missing device keeps its row, an idle window drops it as
    // soon as the registry reports the removal.
    EXPECT_TRUE (component->getItems().empty());
}

// The generic updater: which model updater it makes for a device, and how it mirrors the model.
// The firmware source is online with a manifest that lists newer firmware, and its download job is
// never stepped: a model waits for its firmware and does nothing by itself unless a test says so.

#include <firmware/BetrinFirmwareUpdater.h>
#include <firmware/DefaultFirmwareUpdater.h>
#include <firmware/Dravel2FirmwareUpdater.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <firmware/JastelIIFirmwareUpdater.h>
#include <firmware/KestalFirmwareUpdater.h>
#include <firmware/NolvarFirmwareUpdater.h>
#include <firmware/OtaFirmwareUpdater.h>
#include <firmware/Penrik2FirmwareUpdater.h>
#include <firmware/Penrik3FirmwareUpdater.h>
#include <firmware/QuibrelFirmwareUpdater.h>
#include <sync/SupportedUsbDevice.h>

#include <support/MessageLoop.h>
#include <support/ScriptedHidRig.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <vector>

namespace
{
using State = FirmwareUpdater::State;
using Type = GenericFirmwareUpdater::ModelUpdaterType;

// Tests name the vendor along with the product because the number alone does not settle the
// updater: 61 is wired for one vendor and Quibrel for the other.
constexpr auto maker = BuildSettings::makerVendorId;
constexpr auto second = BuildSettings::secondVendorId;

// Builds the manifest as JSON text: the product key holds "main-version", which holds the version,
// the image's location and its digest's. The objects made with new are reference counted and pass
// to the juce::var that wraps them, so nothing here deletes them.
juce::String manifestListing (const char* productKey)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("update-version", "9.0.0");
    entry->setProperty ("firmware-URL", "127.0.0.1:9/none.bin");
    entry->setProperty ("firmware-md5", "127.0.0.1:9/none.md5");
    auto* product = new juce::DynamicObject();
    product->setProperty ("main-version", juce::var (entry));
    auto* root = new juce::DynamicObject();
    root->setProperty (productKey, juce::var (product));
    return juce::JSON::toString (juce::var (root));
}

/** The registry recognises every built-in row and these, for products it does not list; the list
    as it was afterwards. */
struct ExtraSupportedRows
{
    // The list is global, so it is copied in the initialiser, before the body overwrites it.
    explicit ExtraSupportedRows (const std::list<SupportedUsbDevice>& rows) : saved (supportedUsbDevices)
    {
        // Starts from the built-in rows and not from the current list, so the result does not
        // depend on what ran before.
        supportedUsbDevices = builtInUsbDevices;
        supportedUsbDevices.insert (supportedUsbDevices.end(), rows.begin(), rows.end());
    }
    ~ExtraSupportedRows() { supportedUsbDevices = saved; }

    std::list<SupportedUsbDevice> saved;
};

// Records what the updater tells its listeners, with the updater's own state at the moment it
// finished. Members are built from the top down and destroyed in reverse, so their order matters:
// the extra rows are in place before the rig exists, and the updater goes before the source and
// the registry it was given. The constructor body runs after all members are built, so its slots
// can write to the vectors declared last.
class GenericUpdater : public testing::Test
{
protected:
    GenericUpdater()
    {
        // The state is copied inside the slot, since a listener's view at that moment is what the
        // tests check. Read after the wait, it could not tell a reset made before the signal from
        // one made after it.
        generic.finished.connect ([this] (State s) {
            outcomes.push_back (s);
            idAtFinish = generic.deviceId.get();
            modeAtFinish = generic.flashMode.get();
            modelAtFinish = generic.getModelUpdater();
        });
        generic.stateChanged.connect ([this] (State s) { reports.push_back (s); });
        generic.stateNotice.connect ([this] (State s) { notices.push_back (s); });
    }

    // Gives the registry's id, which is what deviceId takes. A test that plugs in a second unit of
    // the same product passes another serial.
    int plug (std::uint16_t productId, std::uint16_t vendorId = maker, const juce::String& serial = "G1")
    {
        return rig.plug (productId, 65, serial, vendorId).id;
    }

    // The products that must get no updater. With these rows they are recognised and have a real
    // id, so the null model comes from the choice of updater and not from a device the registry
    // passed over.
    ExtraSupportedRows unlisted { { { maker, 7, SupportedUsbDevice::noUpdateMode, "seven" },
                                    { maker, 36, SupportedUsbDevice::noUpdateMode, "thirty-six" },
                                    { maker, 47, SupportedUsbDevice::noUpdateMode, "forty-seven" },
                                    { maker, 130, SupportedUsbDevice::noUpdateMode, "one-thirty" } } };
    testsupport::ScriptedHidRig rig;
    FirmwareDataOTA source { true, manifestListing ("quarn-manifest"), "", "", false, false, nullptr, false };
    GenericFirmwareUpdater generic { rig.registry(), &source };

    std::vector<State> outcomes, reports, notices;
    // 0 and BuiltIn differ from the -1 and Latest that the tests expect, so a slot that never ran
    // cannot be taken for a reset.
    int idAtFinish = 0;
    FirmwareUpdater::FlashMode modeAtFinish = FirmwareUpdater::FlashMode::BuiltIn;
    FirmwareUpdater* modelAtFinish = nullptr;
};
} // namespace

//==============================================================================
TEST_F (GenericUpdater, EachDeviceGetsItsFamilysUpdaterOrNone)
{
    const struct
    {
        const char* label;
        std::uint16_t vendorId, productId;
        Type type;
    } cases[] = {
        { "the maker's 61", maker, 61, Type::wired },
        { "a wired microphone", maker, 26, Type::wired },
        { "an in-place device", maker, 34, Type::wired },
        { "the maker's 7", maker, 7, Type::none },
        { "the maker's 36", maker, 36, Type::none },
        { "the maker's 47", maker, 47, Type::none },
        { "the maker's 130", maker, 130, Type::none },
        { "the second vendor's 61", second, 61, Type::quibrel },
        { "the maker's 99", maker, 99, Type::quibrel },
        { "a Penrik 2 transmitter", maker, 30, Type::penrik2 },
        { "a Penrik 2 kit", maker, 45, Type::penrik2 },
        { "a Penrik 2.5 receiver", maker, 42, Type::penrik2 },
        { "the OTA microphone", maker, 35, Type::ota },
        { "a console", maker, 85, Type::dravel2 },
        { "a Betrin kit", maker, 68, Type::betrin },
        { "a Kestal kit", maker, 88, Type::kestal },
        { "a Penrik 3 kit", maker, 95, Type::penrik3 },
        { "a Nolvar kit", maker, 106, Type::nolvar },
        { "a Jastel II kit", maker, 112, Type::jastelII },
    };

    // The class each type makes, checked against the table (and the Quibrel updater's variant).
    const auto madeType = [] (FirmwareUpdater* model) {
        // A dynamic_cast of a null pointer gives null, so a missing model falls through all the
        // tests to Type::none. So would a model of a class that is not listed here: a new family
        // needs a line here as well as a row in the table.
        if (dynamic_cast<DefaultFirmwareUpdater*> (model) != nullptr) return Type::wired;
        if (dynamic_cast<OtaFirmwareUpdater*> (model) != nullptr) return Type::ota;
        if (dynamic_cast<Dravel2FirmwareUpdater*> (model) != nullptr) return Type::dravel2;
        if (dynamic_cast<NolvarFirmwareUpdater*> (model) != nullptr) return Type::nolvar;
        if (dynamic_cast<QuibrelFirmwareUpdater*> (model) != nullptr) return Type::quibrel;
        if (dynamic_cast<Penrik2FirmwareUpdater*> (model) != nullptr) return Type::penrik2;
        if (dynamic_cast<BetrinFirmwareUpdater*> (model) != nullptr) return Type::betrin;
        if (dynamic_cast<KestalFirmwareUpdater*> (model) != nullptr) return Type::kestal;
        if (dynamic_cast<Penrik3FirmwareUpdater*> (model) != nullptr) return Type::penrik3;
        if (dynamic_cast<JastelIIFirmwareUpdater*> (model) != nullptr) return Type::jastelII;
        return Type::none;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The choice is checked twice: first as a plain function of the two ids, then through the
        // object that setting deviceId builds.
        EXPECT_EQ (GenericFirmwareUpdater::modelUpdaterFor (c.vendorId, c.productId), c.type);

        const int id = plug (c.productId, c.vendorId, c.label);
        generic.deviceId.set (id);
        EXPECT_EQ (madeType (generic.getModelUpdater()), c.type);
        if (auto* quibrel = dynamic_cast<QuibrelFirmwareUpdater*> (generic.getModelUpdater()))
        {
            EXPECT_EQ (quibrel->isSecondVendorVariant(), c.vendorId == second);
        }

        if (c.type == Type::none)
        {
            // Nothing to update it with: start answers at once.
            outcomes.clear();
            // With no model the answer comes during the call, so no message loop is run. The
            // vector is cleared first because the cases without an updater follow one another and
            // would add up: at the maker's 36 it would already hold the Failed of the maker's 7.
            generic.start();
            EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
        }
        else
        {
            // The model has a deviceId of its own, which must have been given the same id.
            EXPECT_EQ (generic.getModelUpdater()->deviceId.get(), id);
        }
        // -1 stands for no device and drops the model, so the next case starts from none.
        generic.deviceId.set (-1);
        EXPECT_EQ (generic.getModelUpdater(), nullptr);
    }

    EXPECT_TRUE (GenericFirmwareUpdater::isSecondVendorVariant (second, 61));
    EXPECT_FALSE (GenericFirmwareUpdater::isSecondVendorVariant (maker, 99));
}

TEST_F (GenericUpdater, SettingTheSameIdAgainKeepsTheModel)
{
    const int id = plug (26);
    generic.deviceId.set (id);
    auto* model = generic.getModelUpdater();
    ASSERT_NE (model, nullptr);
    // The notice comes through the message loop, so it has to be awaited before the lists are
    // compared.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! notices.empty(); }));

    generic.deviceId.set (id);
    EXPECT_EQ (generic.getModelUpdater(), model);

    // The download began: the model waits for it, and the source's progress is relayed.
    EXPECT_EQ (notices, std::vector<State> { State::WaitingForFirmware });
    EXPECT_EQ (reports, std::vector<State> { State::WaitingForFirmware });
    // Relayed within the call: the new value can be read on the next line without running the
    // loop.
    source.progress.set (0.25);
    EXPECT_EQ (generic.progress.get(), 0.25);

    // Pausing passes from this updater down to the model, and so does resuming.
    generic.paused.set (true);
    EXPECT_TRUE (model->paused.get());
    generic.paused.set (false);
    EXPECT_FALSE (model->paused.get());
}

TEST_F (GenericUpdater, FinishedReachesListenersAfterTheResets)
{
    const int id = plug (26);

    // The model ends with its own id still set: the relay resets this updater, which drops the model.
    generic.flashMode.set (FirmwareUpdater::FlashMode::BuiltIn);
    // Changing the id from -1 builds the model before the call returns.
    generic.deviceId.set (id);
    ASSERT_NE (generic.getModelUpdater(), nullptr);
    // The test raises the model's signal itself, in place of a real update. The listeners must not
    // hear of it until the loop runs, hence the empty list on the next line.
    generic.getModelUpdater()->finished (State::Succeeded);
    EXPECT_TRUE (outcomes.empty());   // posted
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); }));
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    // All three values were taken inside the finished slot, so a listener that starts another
    // update there finds the updater already reset.
    EXPECT_EQ (idAtFinish, -1);
    EXPECT_EQ (modeAtFinish, FirmwareUpdater::FlashMode::Latest);
    EXPECT_EQ (modelAtFinish, nullptr);

    // The model resets its own id first, as every model does: it stays, idle, until the next change.
    outcomes.clear();
    // The reset left the id at -1, so the same id counts as a change again and a new model is
    // made.
    generic.deviceId.set (id);
    auto* model = generic.getModelUpdater();
    ASSERT_NE (model, nullptr);
    // A probe for the model's lifetime. After the model is destroyed its pointer must not be used,
    // but the connection can still be asked whether it is valid.
    const auto alive = model->progress.changed.connect ([] (double) {});   // valid while the model lives
    // The model's reset reaches this updater's id but does not drop the model, which still has to
    // raise finished on the next lines.
    model->deviceId.set (-1);
    EXPECT_EQ (generic.deviceId.get(), -1);
    model->finished (State::Succeeded);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); }));
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    // The first half went from a real id to -1 when the model ended, a change that dropped the
    // model. Here the id is -1 already, so there is no change and the same model is still in
    // place.
    EXPECT_EQ (modelAtFinish, model);
    EXPECT_TRUE (alive.valid());
    // A second unit has another id, and this change is what destroys the idle model.
    generic.deviceId.set (plug (26, maker, "G2"));
    EXPECT_FALSE (alive.valid());
}

TEST_F (GenericUpdater, TheModelsOwnIdChangeIsOnlyNoted)
{
    const int first = plug (26);
    const int back = plug (27);   // the same unit back in update mode, say
    generic.deviceId.set (first);
    auto* model = generic.getModelUpdater();
    int choices = 0;
    // Counts the changed signal, which must stay silent when the new id comes from the model.
    generic.deviceId.changed.connect ([&] (int) { ++choices; });

    // The model moves to the id its unit has now. This updater's id follows, but neither signals a
    // change nor replaces the model, as choosing another device would; that would end the update
    // in the middle.
    model->deviceId.set (back);
    EXPECT_EQ (generic.deviceId.get(), back);
    EXPECT_EQ (generic.getModelUpdater(), model);
    EXPECT_EQ (choices, 0);
}

TEST_F (GenericUpdater, ProgressAndMessageFollowTheNewModel)
{
    generic.deviceId.set (plug (26));
    // Values set on the model show at once in this updater, which is what the listeners watch.
    generic.getModelUpdater()->progress.set (0.6);
    generic.getModelUpdater()->message.set ("TX");
    EXPECT_EQ (generic.progress.get(), 0.6);
    EXPECT_EQ (generic.message.get(), "TX");

    // Another unit brings a new model with progress 0.0 and an empty message. The 0.6 and "TX" of
    // the old one must not stay on show.
    generic.deviceId.set (plug (26, maker, "G2"));
    EXPECT_EQ (generic.progress.get(), 0.0);
    EXPECT_EQ (generic.message.get(), "");
}

TEST_F (GenericUpdater, AFailedDownloadStillEndsTheUpdate)
{
    const int id = plug (26);
    generic.deviceId.set (id);
    auto* model = generic.getModelUpdater();
    int ready = 0;
    model->firmwareReady.connect ([&] { ++ready; });
    // Waits until the model is waiting for its firmware, so that the end of the job below finds it
    // in that state.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! notices.empty(); }));

    // The job ends without a prepared stream (as a refused digest ends it).
    source.downloadFinished();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); }, 10000));
    // firmwareReady is raised for a failed download too, and once only: it says that the wait is
    // over, not that there is firmware. Without it the model would go on waiting and the update
    // would never end.
    EXPECT_EQ (ready, 1);
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    EXPECT_EQ (idAtFinish, -1);
    // Progress ends at 1.0 after a failure as well, so it says nothing about the outcome.
    EXPECT_EQ (generic.progress.get(), 1.0);

    // The source's progress is no longer this updater's.
    source.progress.set (0.5);
    // Still 1.0 and not 0.5: the link to the source, which relayed 0.25 at once in the earlier
    // test, is gone when the update has ended.
    EXPECT_EQ (generic.progress.get(), 1.0);
    // Gives a second, late finished signal time to arrive; the count of one then shows that the
    // end is reported once.
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (outcomes.size(), 1u);
}

TEST (GenericUpdaterWithoutSource, MakesNoModelAndFailsAtOnce)
{
    testsupport::ScriptedHidRig rig;
    GenericFirmwareUpdater generic (rig.registry(), nullptr);
    std::vector<State> outcomes;
    generic.finished.connect ([&] (State s) { outcomes.push_back (s); });

    // Product 26 gets the wired updater when there is a source, so the null model here is due to
    // the missing source and not to the device.
    generic.deviceId.set (rig.plug (26).id);
    EXPECT_EQ (generic.getModelUpdater(), nullptr);
    // Fails within the call, as for a device without an updater, so the outcome is read without
    // running the loop.
    generic.start();
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    // The worker is there without a source too, under this thread name.
    EXPECT_EQ (generic.getWorker().getThreadName(), "Firmware Updater");
}

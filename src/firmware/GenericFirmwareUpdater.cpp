/*
 * Chooses a model updater by vendor and product id and relays signals between it, the firmware
 * source and this object. Setting deviceId runs chooseUpdater, which removes the old model, builds
 * the new one, ties the relays and only then hands over the id. Control comes back through
 * firmwareReady into start(). The posted end of an update sets deviceId to -1, which runs
 * chooseUpdater again and so deletes the model.
 */
#include "GenericFirmwareUpdater.h"

#include "BetrinFirmwareUpdater.h"
#include "DefaultFirmwareUpdater.h"
#include "Dravel2FirmwareUpdater.h"
#include "JastelIIFirmwareUpdater.h"
#include "KestalFirmwareUpdater.h"
#include "NolvarFirmwareUpdater.h"
#include "OtaFirmwareUpdater.h"
#include "Penrik2FirmwareUpdater.h"
#include "Penrik3FirmwareUpdater.h"
#include "QuibrelFirmwareUpdater.h"

#include <hid/HidDevices.h>
#include <platform/volumes/LinuxVolumeSystem.h>
#include <sync/ThreadStop.h>

#include <BuildSettings.h>

#include <algorithm>
#include <initializer_list>

namespace
{
bool isOneOf (std::uint16_t productId, std::initializer_list<std::uint16_t> ids)
{
    return std::find (ids.begin(), ids.end(), productId) != ids.end();
}
} // namespace

// volumes binds either to the caller's object or to *ownVolumes, so ownVolumes has to stay
// declared before volumes in the class: members are initialised in the order of their declaration.
GenericFirmwareUpdater::GenericFirmwareUpdater (HidDevices& hid, FirmwareDataOTA* firmware, platform::VolumeSystem* volumeSystem,
                                                platform::clock::Clock* modelClock)
    : FirmwareUpdater (firmware),
      registry (hid),
      ownVolumes (volumeSystem == nullptr ? std::make_unique<platform::LinuxVolumeSystem>() : nullptr),
      volumes (volumeSystem != nullptr ? *volumeSystem : *ownVolumes),
      clock (modelClock),
      worker (std::make_unique<juce::TimeSliceThread> ("Firmware Updater"))
{
    deviceId.changed.connect (&GenericFirmwareUpdater::chooseUpdater, this);
    paused.changed.connect (&GenericFirmwareUpdater::onPausedChanged, this);
    worker->startThread (juce::Thread::Priority::normal);
}

GenericFirmwareUpdater::~GenericFirmwareUpdater()
{
    // The clients come off the worker first, so that it no longer steps the model while that is
    // being deleted.
    worker->removeAllClients();
    if (modelUpdater != nullptr)
        modelUpdater->firmwareReady.disconnect_all();
    // The model was given a reference to the worker, so it has to go while the worker still
    // exists.
    modelUpdater.reset();
    disconnectAll();
    // The thread has to be stopped before its object is deleted by the reset below.
    stopThreadAndWait (*worker);
    worker.reset();
}

//==============================================================================
GenericFirmwareUpdater::ModelUpdaterType GenericFirmwareUpdater::modelUpdaterFor (std::uint16_t vendorId, std::uint16_t productId) noexcept
{
    // The second vendor's id may equal the maker's in a build that leaves both unset: the maker's
    // table answers first, as a device can only be read one way.
    if (vendorId == BuildSettings::makerVendorId)
    {
        if (isOneOf (productId, { 8, 9, 10, 11, 21, 22, 26, 27, 28, 29, 34, 51, 52, 53, 54, 58, 59, 60, 61, 62, 63, 74, 75, 76, 77, 84, 90, 91,
                                  101, 103, 122, 123 }))
            return ModelUpdaterType::wired;
        if (isOneOf (productId, { 30, 31, 41, 42, 45, 46 }))
            return ModelUpdaterType::penrik2;
        if (productId == 35)
            return ModelUpdaterType::ota;
        if (isOneOf (productId, { 48, 55, 56, 79, 80, 85, 114, 115, 120, 121 }))
            return ModelUpdaterType::dravel2;
        if (isOneOf (productId, { 68, 70 }))
            return ModelUpdaterType::betrin;
        if (isOneOf (productId, { 86, 88 }))
            return ModelUpdaterType::kestal;
        if (isOneOf (productId, { 95, 97 }))
            return ModelUpdaterType::penrik3;
        if (productId == 99)
            return ModelUpdaterType::quibrel;
        if (isOneOf (productId, { 105, 106, 125, 129 }))
            return ModelUpdaterType::nolvar;
        if (isOneOf (productId, { 110, 112 }))
            return ModelUpdaterType::jastelII;
        // An unlisted product of the maker ends here and is not tried against the second vendor's
        // id, even when both vendor ids are equal.
        return ModelUpdaterType::none;
    }

    // The product id alone does not decide: 61 is also in the maker's wired list. The maker's 61
    // gets wired, the second vendor's 61 gets quibrel.
    if (vendorId == BuildSettings::secondVendorId && productId == 61)
        return ModelUpdaterType::quibrel;

    return ModelUpdaterType::none;
}

bool GenericFirmwareUpdater::isSecondVendorVariant (std::uint16_t vendorId, std::uint16_t productId) noexcept
{
    // With equal vendor ids, 61 is answered as wired by modelUpdaterFor. The first comparison
    // makes this function agree with that and return false.
    return vendorId != BuildSettings::makerVendorId && vendorId == BuildSettings::secondVendorId && productId == 61;
}

std::unique_ptr<FirmwareUpdater> GenericFirmwareUpdater::makeModelUpdater (ModelUpdaterType type, std::uint16_t vendorId,
                                                                          std::uint16_t productId)
{
    // Each model gets the same registry, worker and firmware source; only dravel2 also gets the
    // volumes, and only quibrel needs the ids, to tell its two variants apart.
    switch (type)
    {
        case ModelUpdaterType::wired:
            return std::make_unique<DefaultFirmwareUpdater> (registry, *worker, firmwareData, clock);
        case ModelUpdaterType::ota:
            return std::make_unique<OtaFirmwareUpdater> (registry, *worker, firmwareData, clock);
        case ModelUpdaterType::dravel2:
            return std::make_unique<Dravel2FirmwareUpdater> (registry, *worker, firmwareData, volumes, clock);
        case ModelUpdaterType::nolvar:
            return std::make_unique<NolvarFirmwareUpdater> (registry, *worker, firmwareData, clock);
        case ModelUpdaterType::quibrel:
            return std::make_unique<QuibrelFirmwareUpdater> (registry, *worker, firmwareData,
                                                             isSecondVendorVariant (vendorId, productId), clock);
        case ModelUpdaterType::penrik2:
            return std::make_unique<Penrik2FirmwareUpdater> (registry, *worker, firmwareData, clock);
        case ModelUpdaterType::betrin:
            return std::make_unique<BetrinFirmwareUpdater> (registry, *worker, firmwareData, clock);
        case ModelUpdaterType::kestal:
            return std::make_unique<KestalFirmwareUpdater> (registry, *worker, firmwareData, clock);
        case ModelUpdaterType::penrik3:
            return std::make_unique<Penrik3FirmwareUpdater> (registry, *worker, firmwareData, clock);
        case ModelUpdaterType::jastelII:
            return std::make_unique<JastelIIFirmwareUpdater> (registry, *worker, firmwareData, clock);
        case ModelUpdaterType::none:
            break;
    }
    return nullptr;
}

//==============================================================================
void GenericFirmwareUpdater::chooseUpdater (int id)
{
    // The relays are cut before the model goes, so nothing it emits while being deleted reaches
    // this object's listeners.
    disconnectAll();

    if (modelUpdater != nullptr)
    {
        // The firmwareReady connection is not kept in connections, so disconnectAll() does not
        // reach it and it is cut here.
        modelUpdater->firmwareReady.disconnect_all();
        modelUpdater.reset();
    }

    // Without a firmware source nothing can be updated.
    if (firmwareData == nullptr)
        return;

    // An id without device information ends here, with the old model already gone and no new one
    // made.
    const auto device = registry.getDeviceInfo (id);
    if (! device)
        return;

    modelUpdater = makeModelUpdater (modelUpdaterFor (device->vendorId, device->productId), device->vendorId, device->productId);
    if (modelUpdater == nullptr)
        return;

    auto& model = *modelUpdater;
    model.firmwareReady.connect (&GenericFirmwareUpdater::start, this);
    connections[downloadStartedConnection] = firmwareData->downloadStarted.connect (&GenericFirmwareUpdater::onDownloadStarted, this);
    connections[downloadFinishedConnection] = firmwareData->downloadFinished.connect (&GenericFirmwareUpdater::onDownloadFinished, this);
    // This uses the id the model was chosen for, while onDownloadFinished reads deviceId at that
    // moment, which the model's id relay may have changed since.
    connections[downloadNotNeededConnection] = firmwareData->downloadNotNeeded.connect ([this, id] { selectFirmware (id); });
    connections[modelStateNoticeConnection] = model.stateNotice.connect ([this] (State s) { stateNotice (s); });
    connections[modelProgressConnection] = model.progress.changed.connect ([this] (double value) { progress.set (value); });
    connections[modelMessageConnection] = model.message.changed.connect ([this] (const juce::String& text) { message.set (text); });
    // The model's own id (the device back under another id) is only noted: no new model is made.
    connections[modelDeviceIdConnection] = model.deviceId.changed.connect ([this] (int value) { deviceId.value = value; });
    connections[modelStateChangedConnection] = model.stateChanged.connect ([this] (State s) { stateChanged (s); });
    connections[modelFinishedConnection] = model.finished.connect ([this] (State outcome) {
        // Posted: this may delete the model, which is still inside its own signal here.
        postToMessageThread ([this, outcome] {
            // Setting -1 runs chooseUpdater, which removes the model. finished comes last, so a
            // listener that sets deviceId for the next device keeps the new model instead of
            // having it cleared by this reset.
            if (deviceId.get() != -1)
                deviceId.set (-1);
            flashMode.set (FlashMode::Latest);
            finished (outcome);
        });
    });

    // The changed relays report later changes only, so the model's present progress and message
    // are copied once. The flash mode goes the other way, before the id starts the model's work.
    progress.set (model.progress.get());
    message.set (model.message.get());
    model.flashMode.set (flashMode.get());
    // Last: this starts the model's work, and every relay is in place for what comes back.
    model.deviceId.set (deviceId.get());
}

void GenericFirmwareUpdater::onDownloadStarted()
{
    // The source's progress is tied only while a download runs. Assigning over a scoped connection
    // cuts the one it held, so a second download start does not relay each value twice.
    connections[downloadProgressConnection] = firmwareData->progress.changed.connect ([this] (double value) { progress.set (value); });
    // This is raised on the model's signal instead of this object's own: the model's listeners
    // hear it, and the stateNotice relay carries it on from there.
    if (modelUpdater != nullptr)
        modelUpdater->stateNotice (State::WaitingForFirmware);
}

void GenericFirmwareUpdater::onDownloadFinished()
{
    // From here on progress comes from the model alone. The relay is cut before selectFirmware,
    // which can go straight on into the update.
    connections[downloadProgressConnection].disconnect();
    selectFirmware (deviceId.get());
}

void GenericFirmwareUpdater::onPausedChanged (bool isPaused)
{
    // A model that already has this pause state is left alone, so the same state is not announced
    // to it twice.
    if (modelUpdater == nullptr || modelUpdater->paused.get() == isPaused)
        return;

    auto& modelPaused = modelUpdater->paused;
    // The value is written between the two calls: before runs while get() still gives the old
    // state, changed once it gives the new one.
    modelPaused.before (isPaused);
    modelPaused.value = isPaused;
    modelPaused.changed (isPaused);
}

void GenericFirmwareUpdater::disconnectAll()
{
    // Runs from the last entry of the Connection enum to the first, so the model's relays go
    // before those of the firmware source. Entries that were never connected or are already cut
    // are no trouble: disconnecting them does nothing.
    for (auto connection = connections.rbegin(); connection != connections.rend(); ++connection)
        connection->disconnect();
}

//==============================================================================
void GenericFirmwareUpdater::start()
{
    if (modelUpdater == nullptr)
    {
        finished (State::Failed);
        return;
    }

    // The mode was also copied when the model was chosen. It is copied again because it may have
    // been set since then, and no relay passes such a change on.
    modelUpdater->flashMode.set (flashMode.get());
    modelUpdater->start();
}

void GenericFirmwareUpdater::selectFirmware (int id)
{
    if (modelUpdater != nullptr)
        modelUpdater->selectFirmware (id);
}

void GenericFirmwareUpdater::updateAllParts()
{
    // Without a model the call is dropped silently, unlike start(), which answers with a failed
    // finish.
    if (modelUpdater != nullptr)
        modelUpdater->updateAllParts();
}

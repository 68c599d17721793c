#pragma once

#include "ConsoleChannelSettings.h"

#include <sync/ChannelEffectChain.h>
#include <sync/SyncTreePropertyBridge.h>

#include <memory>
#include <vector>

/** Keeps one console channel's processing equal on both sides: the application's channel record and
    the channel's "CHANNEL" node. Scalar settings go through one property bridge each; the four
    on-device processing blocks, one record each on the application's side and one property per
    parameter on the console's, are mapped here. While `enabled` everything is bound; every switch
    tears the bindings down, and switching on rebuilds them from the console, whose values win.
    Message thread. */
class ChannelSyncTreeBridge : public SyncPropertyBase<float>::Listener,
                              public SyncPropertyBase<bool>::Listener
{
public:
    ChannelSyncTreeBridge (SyncTree* tree, ConsoleChannelSettings& channel, int channelIndex);
    ~ChannelSyncTreeBridge() override;

    LocalProperty<bool> enabled { false };

    /** Console to application for the processing blocks' parameters. */
    void propertyChanged (SyncPropertyBase<float>& property) override;
    /** Console to application for the processing blocks' switches. */
    void propertyChanged (SyncPropertyBase<bool>& property) override;

private:
    /** A bridge of a group, pulled as one when the group is refreshed from the console. */
    struct GroupMember
    {
        virtual ~GroupMember() = default;
        virtual void pull() = 0;
    };

    template <typename A, typename B>
    struct Member final : GroupMember
    {
        explicit Member (std::unique_ptr<SyncTreePropertyBridge<A, B>> b) : bridge (std::move (b)) {}
        void pull() override { bridge->propertyChanged (bridge->getProperty().get()); }
        std::unique_ptr<SyncTreePropertyBridge<A, B>> bridge;
    };

    using BridgeGroup = std::vector<std::unique_ptr<GroupMember>>;

    template <typename A, typename B>
    static void add (BridgeGroup& group, std::unique_ptr<SyncTreePropertyBridge<A, B>> bridge)
    {
        group.push_back (std::make_unique<Member<A, B>> (std::move (bridge)));
    }

    void onEnabledChanged (bool on);
    void onAdvancedProcessingChanged (bool);

    void onCompressorParamsChanged (CompressorParams value);
    void onNoiseGateParamsChanged (NoiseGateParams value);
    void onVeylaExciterParamsChanged (VeylaExciterParams value);
    void onDunmorParamsChanged (DunmorParams value);

    void tearDown();
    void addProcessingListeners (bool compressor, bool gate, bool exciter);

    static void pullAll (BridgeGroup* group);

    CompressorParams compressorFromConsole();
    NoiseGateParams noiseGateFromConsole();
    VeylaExciterParams veylaFromConsole();
    DunmorParams dunmorFromConsole();

    std::unique_ptr<BridgeGroup> makeHighPassGroup();
    std::unique_ptr<BridgeGroup> makeEqGroup();
    std::unique_ptr<BridgeGroup> makeDeesserGroup();
    std::unique_ptr<BridgeGroup> makePanGroup();

    SyncTree* tree;
    ConsoleChannelSettings* channel;
    int channelIndex;

    std::unique_ptr<SyncTreePropertyBridge<unsigned char, float>> depthBridge, sparkleBridge, punchBridge;
    std::unique_ptr<SyncTreePropertyBridge<bool, bool>> advancedBridge, bypassBridge;
    std::unique_ptr<BridgeGroup> highPassBridges, eqBridges, deesserBridges, panBridges;

    ChannelEffectChain effects;

    sigslot::scoped_connection compressorConnection, noiseGateConnection, veylaConnection, dunmorConnection;
    sigslot::scoped_connection advancedProcessingConnection; // on the record, which may outlive this bridge

    JUCE_DECLARE_NON_COPYABLE (ChannelSyncTreeBridge)
};

#pragma once

#include "SourceSyncTreeBridgeBase.h"

/** The source hosted on the console's second USB port: the digital gain of its input and the
    console's "usbHostOnUsb2" value. Message thread. */
class Usb2HostedSyncTreeBridge : public SourceSyncTreeBridgeBase
{
public:
    Usb2HostedSyncTreeBridge (SyncTree* tree, ConsoleSourceSettings& source, int sourceIndex);
    ~Usb2HostedSyncTreeBridge() override;

protected:
    void rebuild (bool on) override;

private:
    std::unique_ptr<SyncTreePropertyBridge<int, int>> usbHostBridge;
};

/*
 * Checks single exchanges with USB microphones: which report numbers a product uses, how a
 * parameter get or set waits for its reply, and how a processing block is read and written. Each
 * test plugs a scripted device and calls the free functions on its id. Where a reply is needed, it
 * is registered first under the leading bytes of the request that triggers it.
 */
#include "ExchangeTestSupport.h"

#include <devices/usb/ProcessingExchange.h>
#include <devices/usb/UsbMicParameters.h>
#include <devices/usb/UsbMicReportId.h>

using namespace exchangetest;

TEST (UsbMicReportId, ByProduct)
{
    ScriptedHidRig rig;
    struct Case { std::uint16_t productId; std::optional<std::uint8_t> parameter, processing; };
    std::vector<Case> cases;
    for (std::uint16_t productId : { 21, 26, 28, 51, 53, 58, 60, 62, 74, 76, 84 })
        cases.push_back ({ productId, 8, 4 });
    cases.push_back ({ 35, 10, 6 });
    // These products have neither report, so both lookups must return false.
    for (std::uint16_t productId : { 52, 59, 63, 8, 31, 56 })
        cases.push_back ({ productId, {}, {} });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.productId);
        const auto device = rig.plug (c.productId, 65, "U" + juce::String (c.productId));
        // 0xEE marks the outputs as untouched: a failed lookup must leave it there, which the
        // value_or comparisons below verify.
        std::uint8_t parameter = 0xEE, processing = 0xEE;
        EXPECT_EQ (usbMicReportId (rig.registry(), device.id, parameter), c.parameter.has_value());
        EXPECT_EQ (usbMicProcessingReportId (rig.registry(), device.id, processing), c.processing.has_value());
        EXPECT_EQ (parameter, c.parameter.value_or (0xEE));
        EXPECT_EQ (processing, c.processing.value_or (0xEE));
    }
}

// A reply to another parameter during the wait is dropped; the matching one is judged.
TEST (UsbMicParameters, GetTakesTheMatchingReply)
{
    ScriptedHidRig rig;
    const auto mic = rig.plug (21);
    // One request triggers two replies: parameter 99 at once, then the wanted parameter 12 with
    // value 42 after 5 ms.
    mic.device->answer ({ 8, 12 }, { { { 8, 99, 0x41, 1 } }, { { 8, 12, 0x41, 42 }, 5 } });

    std::uint8_t value = 0;
    EXPECT_TRUE (getUsbMicParameter (rig.registry(), mic.id, 12, value));
    EXPECT_EQ (value, 42);
    EXPECT_FALSE (rig.registry().readInputReport (mic.id, &value, 1, 20)) << "the other reply was consumed";
}

TEST (UsbMicParameters, ShortBudgetOfTheTwoInputDevice)
{
    ScriptedHidRig rig;
    const auto two = rig.plug (35, 33);
    // The reply comes 600 ms after the request, so a wait of 250 ms fails. The second set uses the
    // default wait and meets that first reply about 350 ms after it starts.
    two.device->answer ({ 10, 5 }, { { { 10, 5, 0x41 }, 600 } });
    EXPECT_FALSE (setUsbMicParameter (rig.registry(), two.id, 5, 1, 250));
    EXPECT_TRUE (setUsbMicParameter (rig.registry(), two.id, 5, 1)) << "the late reply is taken by the next set";
}

TEST (ProcessingExchange, ReplyHandedOutOnAcknowledgement)
{
    ScriptedHidRig rig;
    const auto mic = rig.plug (28);
    using namespace ProcessingExchange;
    const auto gate = blockId (0, Block::noiseGate);
    // The request names the block, then 3, then the field number 7.
    mic.device->answer ({ 4, gate, 3, 7 }, { { { 4, gate, 0x41, 0x10, 0x20, 0x30, 0x40 } } });

    Packet reply {};
    EXPECT_TRUE (getProcessingField (rig.registry(), mic.id, gate, 7, reply));
    // The packet handed out begins with the block id; the report number 4 is no longer in it.
    EXPECT_EQ ((Bytes (reply.begin(), reply.begin() + 6)), (Bytes { gate, 0x41, 0x10, 0x20, 0x30, 0x40 }));

    // The 23 elements not listed are zero. 26 bytes is accepted below and 27 is not.
    const std::uint8_t image[26] { 1, 2, 3 };
    mic.device->answer ({ 4 }, { { { 4, blockId (0, Block::compressor), 0x41 } } });
    EXPECT_TRUE (setProcessingBlock (rig.registry(), mic.id, blockId (0, Block::compressor), image, sizeof (image)));
    EXPECT_FALSE (setProcessingBlock (rig.registry(), mic.id, 0, image, 27)) << "an image longer than the packet";
    const auto log = mic.device->getWrittenBytes();
    // Two writes for three calls: the oversized image was refused before anything was sent.
    ASSERT_EQ (log.size(), 2u);
    // After report 4 and the compressor's id 0 comes a 0, and the image starts at the fourth byte.
    EXPECT_EQ ((Bytes (log[1].begin(), log[1].begin() + 6)), (Bytes { 4, 0, 0, 1, 2, 3 }));
    EXPECT_EQ (blockId (1, Block::bassEnhancer), 7);
}

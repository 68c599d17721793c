// The device reply readers with replies of every length and content: the transmitter status record,
// the compact status, the name field, and the parameter and processing replies. Each reads only the
// bytes it was given (the input lies in a buffer of exactly its size) and never fails.

#include <devices/CompactTransmitterStatus.h>
#include <devices/TransmitterStatus.h>
#include <devices/WirelessPackets.h>
#include <devices/usb/ProcessingExchange.h>
#include <devices/usb/UsbMicParameters.h>

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> reply (data, data + size);
    const auto* bytes = reply.data();

    const auto status = TransmitterStatus::parse (bytes, size);
    if (size <= 23 && status.productId != 0)
        std::abort(); // the product id starts at 23: a shorter record cannot carry one
    if (size <= 28 && status.timeoutAndHighPass != 0)
        std::abort();

    const auto compact = CompactTransmitterStatus::parse (bytes, size);
    if (size <= 2 && compact.hasTransmitter())
        std::abort();
    (void) compact.ledBrightness();

    const auto name = decodeWirelessNameField (bytes, size);
    if (name.getNumBytesAsUTF8() > 21)
        std::abort();

    const auto value = acknowledgedParameterValue (bytes, size);
    if (value && (size < 3 || bytes[1] != 0x41 || *value != bytes[2]))
        std::abort();
    (void) isAcknowledgedProcessingReply (bytes, size);
    return 0;
}

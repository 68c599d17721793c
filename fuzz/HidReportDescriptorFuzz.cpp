// Report descriptors come from the device: the parser must stay inside the bytes and keep its
// lengths sane for any input.

#include <platform/hid/HidReportDescriptor.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto parsed = platform::hid::HidReportDescriptor::parse (data, size);
    if (parsed && parsed->outputReportLength > (1u << 29) + 1)
        std::abort();
    return 0;
}

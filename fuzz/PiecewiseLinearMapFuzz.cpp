// Any table of breakpoints and any input: both lookups answer without faulting.
#include <sync/PiecewiseLinearMap.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof (float))
        return 0;

    float input;
    std::memcpy (&input, data, sizeof (float));
    data += sizeof (float);
    size -= sizeof (float);

    std::vector<PiecewiseLinearMap::Point> points;
    // Eight bytes make a point, up to 64 points. They stay in input order, so x may be unsorted,
    // repeated or NaN, and an input under 12 bytes gives an empty table.
    for (; size >= 2 * sizeof (float) && points.size() < 64; data += 2 * sizeof (float), size -= 2 * sizeof (float))
    {
        PiecewiseLinearMap::Point p;
        std::memcpy (&p.x, data, sizeof (float));
        std::memcpy (&p.y, data + sizeof (float), sizeof (float));
        points.push_back (p);
    }

    const PiecewiseLinearMap map (points);
    // Storing into volatiles keeps both lookups from being optimised away, as nothing else uses
    // their results.
    volatile float y = map.map (input);
    volatile float x = interpolatePiecewiseLinear (map, input);
    (void) y;
    (void) x;
    return 0;
}

// Any stored value from the console and any value typed by the user, through every curve kind: the
// shown value stays within the range, the stored value within 0..1, and the texts never fault.
#include <sync/ParameterCurve.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Takes the first eight bytes as two floats, a stored value and a typed one, and runs both through
// each entry of the table; further bytes are ignored.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 2 * sizeof (float))
        return 0;

    float tree, units;
    // Any bit pattern can arrive here, NaN and the infinities included.
    std::memcpy (&tree, data, sizeof (float));
    std::memcpy (&units, data + sizeof (float), sizeof (float));

    using Kind = DeckSyncEffects::ParameterCurve::Kind;
    struct Range
    {
        Kind kind;
        float min, max;
    };

    static const Range ranges[] = {
        { Kind::linear, 0.0f, 100.0f }, { Kind::linear, 0.1f, 10.0f }, { Kind::pan, 0.0f, 100.0f },
        { Kind::slope, 6.0f, 24.0f }, { Kind::ratio, 1.5f, 4.5f }, { Kind::frequency, 20.0f, 200.0f },
        { Kind::frequency, 1.0f, 5.0f }, { Kind::gain, -60.0f, 0.0f }, { Kind::gateRange, 0.0f, 100.0f },
        { Kind::attack, 0.1f, 1000.0f }, { Kind::release, 50.0f, 2000.0f }, { Kind::deesserFrequency, 1000.0f, 8000.0f },
    };

    for (const auto& r : ranges)
    {
        const DeckSyncEffects::ParameterCurve curve (r.kind, r.min, r.max);
        const float shown = curve.scaledValue (tree);
        const float stored = curve.normalise (units);
        const bool signedPan = r.kind == Kind::pan;
        // A pan curve is built with 0 to 100 but shows -100 to 100.
        const float low = signedPan ? -100.0f : r.min, high = signedPan ? 100.0f : r.max;

        // The slack moves a non-zero bound outwards whatever its sign: -60 becomes about -60.00006
        // and 20 about 19.99998, while 0 stays exact. The negated test also aborts on NaN, for
        // which these comparisons are false.
        if (! (shown >= low * (1.0f + (low < 0 ? 1.0e-6f : -1.0e-6f)) && shown <= high * (1.0f + 1.0e-6f)))
            std::abort();
        if (! (stored >= 0.0f && stored <= 1.0f))
            std::abort();

        // The volatile results keep the compiler from dropping the text calls.
        volatile auto a = curve.valueText (tree, false).length();
        volatile auto b = curve.valueText (tree, true).length();
        (void) a;
        (void) b;
    }

    return 0;
}

// Answers curve questions for the independent oracle: each input line is
//   kind min max treeValue units
// (kind by name, the four numbers as the 32-bit patterns of floats, in decimal) and each output line
//   scaledBits normalisedBits<TAB>text<TAB>flagText
#include <sync/ParameterCurve.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace
{
float fromBits (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

std::uint32_t toBits (float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof (f));
    return bits;
}
} // namespace

int main()
{
    using Kind = DeckSyncEffects::ParameterCurve::Kind;
    const std::map<std::string, Kind> kinds {
        { "linear", Kind::linear }, { "pan", Kind::pan }, { "slope", Kind::slope },
        { "ratio", Kind::ratio }, { "frequency", Kind::frequency }, { "gain", Kind::gain },
        { "gateRange", Kind::gateRange }, { "attack", Kind::attack }, { "release", Kind::release },
        { "deesserFrequency", Kind::deesserFrequency },
    };

    std::string line;
    while (std::getline (std::cin, line))
    {
        std::istringstream in (line);
        std::string name;
        std::uint32_t minBits = 0, maxBits = 0, treeBits = 0, unitsBits = 0;
        in >> name >> minBits >> maxBits >> treeBits >> unitsBits;

        const auto kind = kinds.find (name);
        if (! in || kind == kinds.end())
        {
            std::cout << "bad input\n";
            return 2;
        }

        const DeckSyncEffects::ParameterCurve curve (kind->second, fromBits (minBits), fromBits (maxBits));
        const float tree = fromBits (treeBits);
        std::cout << toBits (curve.scaledValue (tree)) << ' ' << toBits (curve.normalise (fromBits (unitsBits)))
                  << '\t' << curve.valueText (tree, false) << '\t' << curve.valueText (tree, true) << '\n';
    }

    return 0;
}

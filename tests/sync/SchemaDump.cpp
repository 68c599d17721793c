// Builds a fresh console channel, pad 5 and the effect set of pad 3 against a console peer whose
// nodes hold no properties, and prints what the console received, for the table check:
//   node TYPE / prop NAME TYPE VALUE / member NAME KIND MIN MAX INTERVAL SHOWN TEXT FLAGTEXT
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>

#include <sync/ChannelEffectChain.h>
#include <sync/EffectsParameters.h>
#include <sync/Identifiers.h>
#include <sync/Pad.h>

#include <cstdio>
#include <iostream>
#include <map>

namespace
{
// The names match the keys that ParameterCurveDump.cpp accepts, so a kind printed here can be
// passed to that program as it is. A new kind needs an entry in both places.
const char* kindName (DeckSyncEffects::ParameterCurve::Kind kind)
{
    using Kind = DeckSyncEffects::ParameterCurve::Kind;
    switch (kind)
    {
        case Kind::linear: return "linear";
        case Kind::pan: return "pan";
        case Kind::slope: return "slope";
        case Kind::ratio: return "ratio";
        case Kind::frequency: return "frequency";
        case Kind::gain: return "gain";
        case Kind::gateRange: return "gateRange";
        case Kind::attack: return "attack";
        case Kind::release: return "release";
        case Kind::deesserFrequency: return "deesserFrequency";
    }
    // Reached only by a value outside the cases above; without this return the function would run
    // off its end.
    return "?";
}

// Seventeen significant digits are enough to read back the same double, and so also a float that
// was widened to one. The longest such text is well under 64 characters.
std::string number (double v)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.17g", v);
    return buffer;
}

// Writes the type of each property next to its value, since 1, 1.0 and true would otherwise be
// hard to tell apart in text. Properties come in the order the node holds them.
void printNode (const juce::ValueTree& node)
{
    std::cout << "node\t" << node.getType().toString() << "\n";

    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);
        const auto& v = node[name];
        // isInt is true for 32-bit integers only, so a 64-bit one is reported as "other".
        const char* type = v.isBool() ? "bool" : v.isInt() ? "int" : v.isDouble() ? "double"
                         : v.isString() ? "string" : v.isBinaryData() ? "binary" : "other";
        // JUCE turns a bool into 1 or 0 and may shorten a double, so both are formatted here
        // instead of through toString.
        const auto text = v.isBool() ? juce::String (v ? "true" : "false") : v.isDouble() ? juce::String (number (v)) : v.toString();
        std::cout << "prop\t" << name.toString() << "\t" << type << "\t" << text << "\n";
    }
}

// Takes two arguments because ChannelEffectChain::visit hands over members in pairs; the second is
// ignored.
struct MemberPrinter
{
    template <typename P>
    void operator() (P& p, P&) const
    {
        // Members of other types are accepted and print nothing. The test is made at compile time,
        // so they need not have a curve, a minimum or a maximum.
        if constexpr (std::is_base_of_v<DeckSyncEffects::ParameterProperty<SyncProperty<float>>, P>)
            std::cout << "member\t" << p.getName().toString() << "\t" << kindName (p.getCurve().getKind()) << "\t"
                      << number (p.getMin()) << "\t" << number (p.getMax()) << "\t" << number (p.getInterval()) << "\t"
                      << number (p.getScaledValue()) << "\t" << p.getValueText (false) << "\t" << p.getValueText (true) << "\n";
    }
};

// Prints whichever of these members a block has, in this fixed order. Each requires-expression
// depends on the template parameter, so a missing member drops its line at compile time instead of
// failing the build. A member under a new name stays out of the dump until it gets a line here.
template <typename Block>
void printBlockMembers (Block& b)
{
    MemberPrinter print;
    if constexpr (requires { b.mix; }) print (b.mix, b.mix);
    if constexpr (requires { b.lowCut; }) print (b.lowCut, b.lowCut);
    if constexpr (requires { b.highCut; }) print (b.highCut, b.highCut);
    if constexpr (requires { b.model; }) print (b.model, b.model);
    if constexpr (requires { b.delay; }) print (b.delay, b.delay);
    if constexpr (requires { b.decay; }) print (b.decay, b.decay);
    if constexpr (requires { b.semitones; }) print (b.semitones, b.semitones);
    if constexpr (requires { b.intensity; }) print (b.intensity, b.intensity);
    if constexpr (requires { b.level; }) print (b.level, b.level);
}
} // namespace

int main()
{
    // Has to exist before the rig and the client, which rely on JUCE's message loop, and to be
    // destroyed after them.
    juce::ScopedJuceInitialiser_GUI juce;
    using testsupport::node;

    auto console = node ("BROZEL", {}, { node (IDs::CHANNEL),
                                         node (IDs::SOUNDPADS, {}, { node (IDs::PAD) }),
                                         node (IDs::PADEFFECTS, {}, { node (IDs::EFFECTS_PARAMETERS) }) });
    testsupport::ConsoleRig rig (console);
    if (! rig.connect())
        return 1;

    // Constructing these three objects is what fills the empty nodes: their default values travel
    // to the console, and those are what gets printed.
    ChannelEffectChain chain (&rig.client, 0);
    DeckSyncTypes::Pad pad (&rig.client, { IDs::SOUNDPADS, IDs::PAD }, 0, 5);
    DeckSyncEffects::EffectsParameters<0> effects (&rig.client, { IDs::PADEFFECTS, IDs::EFFECTS_PARAMETERS }, 0, 3);

    const auto consoleChannel = console.getChildWithName (IDs::CHANNEL);
    const auto consolePad = console.getChildWithName (IDs::SOUNDPADS).getChild (0);
    const auto consoleEffects = console.getChildWithName (IDs::PADEFFECTS).getChild (0);
    // Defaults arrive while the loop runs, so the dump waits for 47 channel, 44 pad and 20 effect
    // properties. Adding or removing a synced property means changing its count here as well.
    testsupport::runMessageLoopUntil ([&] { return consoleChannel.getNumProperties() == 47 && consolePad.getNumProperties() == 44
                                                   && consoleEffects.getNumProperties() == 20; });

    printNode (consoleChannel);
    // The chain is passed as both sides of the pair, as the printer needs only one.
    ChannelEffectChain::visit (chain, chain, MemberPrinter {});
    printNode (consolePad);
    printNode (consoleEffects);
    printBlockMembers (effects.reverb);
    printBlockMembers (effects.echo);
    printBlockMembers (effects.pitchShift);
    printBlockMembers (effects.distortion);
    printBlockMembers (effects.robot);
    return 0;
}

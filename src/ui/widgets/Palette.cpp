/*
 * Maps a colour number to an entry of a fixed table and answers numbers outside it with
 * transparent black. The table is built at the first valid lookup; later calls only index into it.
 */
#include "Palette.h"

#include <array>

namespace
{
const std::array<juce::Colour, 53>& paletteTable()
{
    // An entry's position is its id, counted from 0 with four to a row, so the second entry of the
    // third row is id 9. Inserting or removing an entry renumbers all that follow; equal
    // neighbours such as ids 2 and 3 are still separate entries.
    static const std::array<juce::Colour, 53> table {
        juce::Colour (0xff68cd57), juce::Colour (0xff3c3d40), juce::Colour (0xff676767), juce::Colour (0xff676767),
        juce::Colour (0xff3d3d3d), juce::Colour (0xff808080), juce::Colour (0xff3f4245), juce::Colour::greyLevel (0.85f),
        juce::Colour (0xff666666), juce::Colour::greyLevel (0.75f), juce::Colour (0xff171717), juce::Colour (0xff000000),
        juce::Colour (0xff262626), juce::Colour (0xff404243), juce::Colour (0xffb7b7b7), juce::Colour::greyLevel (0.15f),
        juce::Colour (0xff282828), juce::Colour (0xfff9f9f9), juce::Colour (0xff282828), juce::Colour (0xffc4c4c4),
        juce::Colour::greyLevel (0.075f), juce::Colour (0xff535353), juce::Colour::greyLevel (0.075f), juce::Colour (0xffbcbcbc),
        juce::Colour (0xff404243), juce::Colour (0xffffffff), juce::Colour (0xff3d8ae4), juce::Colour (0xffff0000),
        juce::Colour (0xff181818), juce::Colour (0xffc22c40), juce::Colour (0xff9f9f9f), juce::Colour (0xff8c8c8c),
        juce::Colour (0xff404243), juce::Colour (0xffacacac), juce::Colour (0xff18a0fb), juce::Colour (0xff5b5b5b),
        juce::Colour (0xffaf9763), juce::Colour (0xff1e1e1e), juce::Colour (0xff595959), juce::Colour (0xff707070),
        juce::Colour (0xffdfdfdf), juce::Colour (0xff3c3d40), juce::Colour (0xff3f4245), juce::Colour (0xffc5d612),
        juce::Colour (0xff3f4245), juce::Colour (0xffffffff), juce::Colour (0xff3e3e3e), juce::Colour (0xffbdff00),
        juce::Colour (0xff424242), juce::Colour (0xffc71a31), juce::Colour (0xff3e3e3e), juce::Colour (0xff262626),
        juce::Colour (0xff1c1c1c)
    };
    return table;
}
} // namespace

juce::Colour getPaletteColour (int id)
{
    // Checked before the cast, which would turn -1 into a huge index. The bound repeats the
    // array's size, so both must change together.
    if (id < 0 || id >= 53)
        return juce::Colour (0x00000000);

    return paletteTable()[(size_t) id];
}

/*
 * Turns SVG text held here, plus one picture embedded in MixoraResources, into JUCE drawables. The
 * public functions pick a constant and hand it to fromSvg, which parses it anew, so a caller alone
 * owns its result and may recolour it without touching another view's copy. genericAudioDevice
 * goes through fromResource instead, as its picture lies in the binary resources. Nothing is
 * cached or shared between calls, so they may come in any order. Both loaders can yield null, so a
 * caller must check the pointer before drawing.
 */
#include "AssignmentIcons.h"

#include <MixoraResources.h>

namespace
{
// Builds the drawable from the parsed element tree. The result is null when the text is not
// well-formed XML or its root is not an svg element, so a slip in one of the constants below shows
// up as a missing picture, not as an error.
std::unique_ptr<juce::Drawable> fromSvg (const char* text)
{
    if (auto xml = juce::parseXML (juce::String (text)))
        return juce::Drawable::createFromSVG (*xml);
    return nullptr;
}

// JUCE finds out the format from the bytes themselves, trying bitmap formats before SVG; bytes it
// cannot read give null.
std::unique_ptr<juce::Drawable> fromResource (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

// A gold plate with a white digit made of bars; width 33, 24 or 25, height 18.
constexpr const char* wirelessOne = R"(<svg xmlns="http://www.w3.org/2000/svg" width="33" height="18" viewBox="0 0 33 18">
  <rect x="0" y="0" width="33" height="18" rx="3" fill="#AB9869"/>
  <rect x="5" y="5" width="2" height="8" fill="#FFFFFF"/><rect x="8" y="5" width="6" height="2" fill="#FFFFFF"/>
  <rect x="10" y="5" width="2" height="8" fill="#FFFFFF"/><rect x="17" y="5" width="2" height="8" fill="#FFFFFF"/>
  <rect x="24" y="5" width="2" height="8" fill="#FFFFFF"/></svg>)";
// Differs from wirelessOne in the digit alone. The one spans x 24 to 26 and the two x 22 to 28,
// both centred on 25, so nothing else moves when one badge replaces the other.
constexpr const char* wirelessTwo = R"(<svg xmlns="http://www.w3.org/2000/svg" width="33" height="18" viewBox="0 0 33 18">
  <rect x="0" y="0" width="33" height="18" rx="3" fill="#AB9869"/>
  <rect x="5" y="5" width="2" height="8" fill="#FFFFFF"/><rect x="8" y="5" width="6" height="2" fill="#FFFFFF"/>
  <rect x="10" y="5" width="2" height="8" fill="#FFFFFF"/><rect x="17" y="5" width="2" height="8" fill="#FFFFFF"/>
  <rect x="22" y="5" width="6" height="2" fill="#FFFFFF"/><rect x="26" y="5" width="2" height="4" fill="#FFFFFF"/>
  <rect x="22" y="8" width="6" height="2" fill="#FFFFFF"/><rect x="22" y="8" width="2" height="5" fill="#FFFFFF"/>
  <rect x="22" y="11" width="6" height="2" fill="#FFFFFF"/></svg>)";
// The stem spans x 11 to 13 and so is centred on 12, half the view box's width of 24.
constexpr const char* inputOne = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="18" viewBox="0 0 24 18">
  <rect x="0" y="0" width="24" height="18" rx="3" fill="#AB9869"/>
  <rect x="11" y="4" width="2" height="10" fill="#FFFFFF"/><rect x="9" y="4" width="3" height="2" fill="#FFFFFF"/></svg>)";
// The digit is 7 wide, from x 9 to 16, so the view box is 25 wide to centre it on 12.5.
constexpr const char* inputTwo = R"(<svg xmlns="http://www.w3.org/2000/svg" width="25" height="18" viewBox="0 0 25 18">
  <rect x="0" y="0" width="25" height="18" rx="3" fill="#AB9869"/>
  <rect x="9" y="4" width="7" height="2" fill="#FFFFFF"/><rect x="14" y="4" width="2" height="5" fill="#FFFFFF"/>
  <rect x="9" y="8" width="7" height="2" fill="#FFFFFF"/><rect x="9" y="8" width="2" height="6" fill="#FFFFFF"/>
  <rect x="9" y="12" width="7" height="2" fill="#FFFFFF"/></svg>)";
// Six block letters, white.
constexpr const char* wordmarkIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="61" height="7" viewBox="0 0 61 7">
  <path fill="#FFFFFF" d="M0 0 H7 V1.5 H4.25 V7 H2.75 V1.5 H0 Z"/>
  <path fill="#FFFFFF" fill-rule="evenodd" d="M10 7 L13 0 H14.5 L17.5 7 H15.9 L15.2 5.3 H12.3 L11.6 7 Z M12.9 3.9 H14.6 L13.75 1.9 Z"/>
  <path fill="#FFFFFF" d="M21 0 H22.5 V5.5 H27 V7 H21 Z"/>
  <path fill="#FFFFFF" d="M30 0 H31.6 L34 3.6 L36.4 0 H38 V7 H36.5 V2.6 L34 6.2 L31.5 2.6 V7 H30 Z"/>
  <path fill="#FFFFFF" d="M41.5 0 H43 V7 H41.5 Z"/>
  <path fill="#FFFFFF" fill-rule="evenodd" d="M46.5 0 H51.5 A2 2 0 0 1 53.5 2 V2.5 A2 2 0 0 1 51.9 4.45 L54 7 H52.2 L50.3 4.5 H48 V7 H46.5 Z M48 1.5 V3 H51.5 A0.75 0.75 0 0 0 51.5 1.5 Z"/>
  <rect fill="#FFFFFF" x="57" y="5.5" width="4" height="1.5"/></svg>)";
// A gold disc, a white transmitter body with a black grille, two white arcs.
constexpr const char* pairingIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="29" height="29" viewBox="0 0 29 29">
  <circle cx="14.5" cy="14.5" r="14.5" fill="#AD9970"/>
  <rect x="11" y="9" width="7" height="15" rx="2" fill="#FFFFFF"/>
  <rect x="12.5" y="11" width="4" height="3" fill="#000000"/>
  <path d="M8 8 A9 9 0 0 1 21 8" stroke="#FFFFFF" stroke-width="1.5" fill="none"/>
  <path d="M10.5 5.5 A5.5 5.5 0 0 1 18.5 5.5" stroke="#FFFFFF" stroke-width="1.5" fill="none"/></svg>)";
// Each bar is 2 thick and starts at 9.5, which puts its middle at 10.5, half of 21.
constexpr const char* plusIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="21" height="21" viewBox="0 0 21 21">
  <rect x="9.5" y="0" width="2" height="21" fill="#FFFFFF"/><rect x="0" y="9.5" width="21" height="2" fill="#FFFFFF"/></svg>)";
// The ear cups start at y 10 while the band ends at y 11; this overlap of one unit keeps a gap
// from showing between them.
constexpr const char* headphoneIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="17" viewBox="0 0 18 17">
  <path d="M1 11 V9 C1 4 4.5 1 9 1 C13.5 1 17 4 17 9 V11 H15 V9 C15 5 12.5 3 9 3 C5.5 3 3 5 3 9 V11 Z" fill="#FFFFFF"/>
  <rect x="0" y="10" width="5" height="7" rx="1.5" fill="#FFFFFF"/><rect x="13" y="10" width="5" height="7" rx="1.5" fill="#FFFFFF"/></svg>)";
// Six coloured sectors around a dark hub.
constexpr const char* colourWheelIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="28" height="28" viewBox="0 0 28 28">
  <path d="M14 14 L14 1 A13 13 0 0 1 25.26 7.5 Z" fill="#FF0000"/>
  <path d="M14 14 L25.26 7.5 A13 13 0 0 1 25.26 20.5 Z" fill="#FFB800"/>
  <path d="M14 14 L25.26 20.5 A13 13 0 0 1 14 27 Z" fill="#9EFF00"/>
  <path d="M14 14 L14 27 A13 13 0 0 1 2.74 20.5 Z" fill="#00D1FF"/>
  <path d="M14 14 L2.74 20.5 A13 13 0 0 1 2.74 7.5 Z" fill="#0066FF"/>
  <path d="M14 14 L2.74 7.5 A13 13 0 0 1 14 1 Z" fill="#CC00FF"/>
  <circle cx="14" cy="14" r="5" fill="#181818"/></svg>)";
} // namespace

namespace AssignmentIcons
{
std::unique_ptr<juce::Drawable> wirelessInputBadge (bool firstInput) { return fromSvg (firstInput ? wirelessOne : wirelessTwo); }
// The two pictures differ in width, so a view should fit them with their proportions kept.
std::unique_ptr<juce::Drawable> twoInputBadge (bool firstInput) { return fromSvg (firstInput ? inputOne : inputTwo); }
// The grille is the only black in this picture, so replacing black leaves disc, body and arcs as
// they are.
std::unique_ptr<juce::Drawable> pairing() { return fromSvg (pairingIcon); }

// AudioDevice replaces exact white with black for its assigned look, so a resource drawn in
// another shade would not be recoloured there.
std::unique_ptr<juce::Drawable> genericAudioDevice()
{
    return fromResource (MixoraResources::AudioDevice_svg, MixoraResources::AudioDevice_svgSize);
}

// The even-odd fill cuts the holes of two letters out of the white, so whatever lies behind shows
// through them.
std::unique_ptr<juce::Drawable> wordmark() { return fromSvg (wordmarkIcon); }

std::unique_ptr<juce::Drawable> plus() { return fromSvg (plusIcon); }
std::unique_ptr<juce::Drawable> headphone() { return fromSvg (headphoneIcon); }
// Six sectors of 60 degrees with radius 13 around (14, 14): the first ends at x = 14 + 13 sin 60 =
// 25.26, y = 14 - 13 cos 60 = 7.5, where the next begins. The hub has the same dark grey as the
// ground of an AudioDevice tile.
std::unique_ptr<juce::Drawable> colourWheel() { return fromSvg (colourWheelIcon); }
} // namespace AssignmentIcons

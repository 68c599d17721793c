#include "AboutBox.h"

#include "InterfaceFonts.h"

#include <MixoraResources.h>
#include <firmware/catalogue/ManifestDownload.h>
#include <firmware/TalmirAppUpdater.h>

namespace
{
const juce::Colour aboutText (0xffd9d9d9);
}

// The link is built with its address: assigning a URL to an existing one copies an empty block of
// post data through a null pointer inside the framework.
AboutBox::AboutBox()
    : releaseNotesLink (TRANS ("RELEASE_NOTES"), juce::URL (makeUpdateAddress (getUpdateHost() + "/notes/cohera/")))
{
    releaseNotesLink.setColour (juce::HyperlinkButton::textColourId, aboutText);
    addAndMakeVisible (releaseNotesLink);
    setSize (260, 165);
}

void AboutBox::lookAndFeelChanged()
{
    logo = juce::Drawable::createFromImageData (MixoraResources::Logo_svg, MixoraResources::Logo_svgSize);
}

void AboutBox::resized()
{
    // At the full height of 165 the link takes rows 80 to 100; in a shorter box the clamps shrink
    // it, down to nothing.
    const int top = juce::jmin (getHeight(), 80);
    releaseNotesLink.setBounds (0, top, getWidth(), juce::jmin (getHeight() - top, 20));
}

void AboutBox::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();

    const auto logoStrip = area.removeFromTop (juce::jmin (area.getHeight(), 50));
    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<int> (20, 0, juce::jmax (getWidth() - 40, 0), logoStrip.getHeight()).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);

    area.removeFromTop (10);

    g.setColour (aboutText);
    g.setFont (getUIFont (17.0f, 0));
    g.drawText (TRANS ("VERSION") + " " + TalmirAppUpdater::runningVersion, area.removeFromTop (20), juce::Justification::centred, true);

    area.removeFromTop (40);

    g.setFont (getUIFont (16.0f, 0));
    g.drawFittedText (TRANS ("COPYRIGHT") + "\r\n" + TRANS ("ALL_RIGHTS_RESERVED"), area.removeFromTop (30), juce::Justification::centred, 2);
}

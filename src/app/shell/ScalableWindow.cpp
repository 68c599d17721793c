/*
 * Shows one component scaled by giving it a transform and sizing a holder around it. setScale
 * works out the holder's size from the natural size, and resized works back from the holder to the
 * natural size and the content's bounds. Changes of scale, natural width or content all go through
 * setScale. The content is not owned, so the window listens for its deletion.
 */
#include "ScalableWindow.h"

#include <cmath>

ScalableWindow::ScalableWindow (const juce::String& title, juce::Colour background, int buttons)
    : juce::DocumentWindow (title, background, buttons, true)
{
    setResizable (false, false);
    holder.setSize (1, 1);
    // The window fits itself to the holder, so setScale resizes the window by resizing the holder.
    setContentNonOwned (&holder, true);
    centreWithSize (getWidth(), getHeight());
    scale.changed.connect ([this] (float s) { setScale (s); });
    setScale (scale.get());
}

ScalableWindow::~ScalableWindow()
{
    if (content != nullptr)
        content->removeComponentListener (this);

    clearContentComponent();
}

int ScalableWindow::roundScaled (float natural, float s)
{
    // std::lround takes halves away from zero: 301 x 1.5 = 451.5 gives 452.
    return static_cast<int> (std::lround (static_cast<double> (natural) * static_cast<double> (s)));
}

void ScalableWindow::setScaledContent (juce::Component* newContent)
{
    if (content != nullptr)
    {
        naturalWidth = 0.0f;
        naturalHeight = 0.0f;
        content->removeComponentListener (this);
        holder.removeChildComponent (content);
    }

    content = newContent;

    if (content != nullptr)
    {
        naturalWidth = static_cast<float> (content->getWidth());
        naturalHeight = static_cast<float> (content->getHeight());
        content->addComponentListener (this);
        content->setVisible (true);
        holder.addAndMakeVisible (content);
        content->toFront (false);
    }

    setScale (scale.get());
}

void ScalableWindow::setScale (float s)
{
    if (content == nullptr)
        return;

    content->setTransform (juce::AffineTransform::scale (s));
    holder.setBounds (holder.getX(), holder.getY(), roundScaled (naturalWidth, s), roundScaled (naturalHeight, s));
    sendLookAndFeelChange();
}

void ScalableWindow::setNaturalWidth (float w)
{
    naturalWidth = w;
    setScale (scale.get());
}

void ScalableWindow::resized()
{
    // The base class lays out the holder first; the code below reads its new size.
    juce::DocumentWindow::resized();

    if (content == nullptr)
        return;

    const auto s = scale.get();
    // A holder 452 wide at scale 1.5 gives a natural width of 301.33. The fraction is kept here,
    // and only the content's bounds round it, to 301.
    naturalWidth = static_cast<float> (holder.getWidth()) / s;
    naturalHeight = static_cast<float> (holder.getHeight()) / s;
    content->setBounds (content->getX(), content->getY(),
                        static_cast<int> (std::lround (naturalWidth)), static_cast<int> (std::lround (naturalHeight)));
}

void ScalableWindow::componentBeingDeleted (juce::Component& component)
{
    // Without this the destructor and setScale would use a deleted component.
    if (&component == content)
        content = nullptr;
}

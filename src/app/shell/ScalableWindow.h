#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** A document window that shows one content component at a scale factor. The content keeps its
    logical (natural) size; the window shows it scaled. Resizing the window changes the natural size at
    the present scale; changing the scale or the natural size resizes the window. Used by the main
    window and the other large windows. Message thread only. */
class ScalableWindow : public juce::DocumentWindow,
                       public juce::ComponentListener
{
public:
    ScalableWindow (const juce::String& title, juce::Colour background, int buttons);
    ~ScalableWindow() override;

    /** Replaces the content (not owned); none clears it. The new content's present size becomes the
        natural size. */
    void setScaledContent (juce::Component* newContent);

    /** Shows the content at scale s (positive); without content it does nothing. */
    void setScale (float s);

    void setNaturalWidth (float w);

    void resized() override;
    void componentBeingDeleted (juce::Component& component) override;

    juce::Component* getScaledContent() const noexcept { return content; }
    float getNaturalWidth() const noexcept { return naturalWidth; }
    float getNaturalHeight() const noexcept { return naturalHeight; }

    /** Scaled sizes round halves away from zero. */
    static int roundScaled (float natural, float s);

    LocalProperty<float> scale { 1.0f };   // set it to rescale

protected:
    juce::Component holder;   // the window's content component; hosts the scaled content at (0, 0)

private:
    juce::Component* content = nullptr;
    float naturalWidth = 0.0f;
    float naturalHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (ScalableWindow)
};

#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** A processing page's header: the page's title between a previous and a next button. The buttons
    only write the host's page index (with the set pattern); showing the page is the host's business.
    The host changes the targets for particular attached devices, so each page's cycle can differ. */
class EffectNavigation : public juce::Component,
                         public juce::Button::Listener
{
public:
    EffectNavigation (LocalProperty<int>& pageIndex, juce::String title, int nextPage, int previousPage);
    ~EffectNavigation() override;

    /** Stores the title and repaints. */
    void setTitle (const juce::String& newTitle);
    const juce::String& getTitle() const noexcept { return title; }

    /** The page the right button selects. */
    void setNextPage (int page) noexcept { nextPage = page; }
    int getNextPage() const noexcept { return nextPage; }
    /** The page the left button selects. */
    void setPreviousPage (int page) noexcept { previousPage = page; }
    int getPreviousPage() const noexcept { return previousPage; }

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The arrows: square, at the two ends, as high as the header.
    juce::DrawableButton previousButton { {}, juce::DrawableButton::ImageStretched };
    juce::DrawableButton nextButton { {}, juce::DrawableButton::ImageStretched };

private:
    LocalProperty<int>* pageIndex;
    juce::String title;
    int nextPage;
    int previousPage;

    JUCE_DECLARE_NON_COPYABLE (EffectNavigation)
};

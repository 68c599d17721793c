#pragma once

#include <ui/widgets/CircledButton.h>

#include <engine/UIMode.h>
#include <sync/Property_Base.h>

/** One button of the page switch: on while the main window shows its page; a click asks for it. */
class ModeButton : public CircledButton
{
public:
    /** mode: the page it shows (the mixer or the recordings glyph). */
    ModeButton (LocalProperty<UIMode>& uiMode, UIMode mode);

    void clicked() override;
    void enablementChanged() override;

    const UIMode mode;

private:
    LocalProperty<UIMode>& uiMode;
    sigslot::scoped_connection modeConnection;

    JUCE_DECLARE_NON_COPYABLE (ModeButton)
};

#pragma once

#include "ExportProgressComponent.h"

#include <app/shell/ScalableWindow.h>

/** The small untitled window that shows an export's progress, with its own content. Made once; the
    main component puts it on the desktop when an export starts and takes it off when it ends. It has
    no title-bar buttons; the system's close command only takes it off the desktop, and the export goes
    on. Message thread only. */
class ExportProgressWindow : public ScalableWindow
{
public:
    /** exporter must outlive the window. */
    explicit ExportProgressWindow (AudioExporter& exporter);
    ~ExportProgressWindow() override;

    /** On the task bar with a drop shadow, nothing else. */
    int getDesktopWindowStyleFlags() const override;
    void closeButtonPressed() override;

    ExportProgressComponent& getProgressComponent() noexcept { return content; }

    static constexpr int titleBarHeight = 21;

private:
    ExportProgressComponent content;

    JUCE_DECLARE_NON_COPYABLE (ExportProgressWindow)
};

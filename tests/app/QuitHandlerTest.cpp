/*
 * Checks which requests QuitHandler emits when the window is asked to close. A test builds a
 * setting, a handler that gets its address and a Recorder subscribed to the handler's four
 * signals, then calls closeRequested() and compares the words heard. Comparing one string pins the
 * choice of requests and their order.
 */
#include <app/shell/QuitHandler.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using CloseAction = ApplicationSettings::CloseActionType;

/** Records the order in which the handler's requests are emitted. */
struct Recorder
{
    explicit Recorder (QuitHandler& h)
    {
        h.quitPromptRequested.connect ([this] { heard += "prompt "; });
        h.quitRequested.connect ([this] { heard += "quit "; });
        h.hideToTrayRequested.connect ([this] { heard += "hide "; });
        h.showWindowRequested.connect ([this] { heard += "show "; });
    }

    std::string heard;
};
} // namespace

TEST (QuitHandler, CloseRequestFollowsTheCloseAction)
{
    const struct
    {
        int action;
        const char* expected;
    } cases[] = {
        { 0, "show prompt " },   // the window comes back before the prompt asks
        { 1, "quit " },
        { 2, "hide " },
        { 3, "" },
        { -1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        // The table holds plain ints, so 3 and -1 can be cast in too; for them the handler must
        // emit nothing.
        LocalProperty<CloseAction> closeAction { static_cast<CloseAction> (c.action) };
        QuitHandler handler (&closeAction);
        Recorder recorder (handler);

        handler.closeRequested();

        EXPECT_EQ (recorder.heard, c.expected);
    }
}

TEST (QuitHandler, ReadsTheSettingAtEachClose)
{
    LocalProperty<CloseAction> closeAction { CloseAction::minimise };
    QuitHandler handler (&closeAction);
    Recorder recorder (handler);

    handler.closeRequested();
    // Changed after the handler was built, so a value cached at construction would give "hide hide
    // ".
    closeAction.set (CloseAction::quit);
    handler.closeRequested();

    EXPECT_EQ (recorder.heard, "hide quit ");
}

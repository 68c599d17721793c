/*
 * Checks that a second launch finds the running instance through a Unix socket and makes its
 * callback run. The socket's path follows from the application name and XDG_RUNTIME_DIR, which the
 * fixture points at a folder of its own, so a test cannot meet an instance running outside it.
 * Tests that count launches run the message loop before they judge the count.
 */
#include <platform/instance/InstanceHandover.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::instance::InstanceHandover;

namespace
{
/** XDG_RUNTIME_DIR points at a private folder while a test runs. */
class InstanceHandoverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Copied before the variable is overwritten, since setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv ("XDG_RUNTIME_DIR"))
            saved = old;
        runtime = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-runtime", "", false);
        ASSERT_TRUE (runtime.createDirectory());
        ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // Empty when the variable was not set, and then it is removed again rather than left as an
        // empty string.
        if (saved.isNotEmpty())
            ::setenv ("XDG_RUNTIME_DIR", saved.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_RUNTIME_DIR");
        runtime.deleteRecursively();
    }

    juce::File runtime;
    juce::String saved;
    const juce::String name { "Handover Test" };
};
} // namespace

TEST_F (InstanceHandoverTest, ASecondLaunchReachesTheRunningOne)
{
    EXPECT_FALSE (InstanceHandover::handOverToRunningInstance (name));

    int launches = 0;
    {
        // Lives in an inner scope so that its destructor has run before the checks that the socket
        // is gone.
        InstanceHandover running (name, [&] { ++launches; });
        ASSERT_TRUE (running.isListening());
        EXPECT_EQ (InstanceHandover::socketFileFor (name).getParentDirectory(), runtime);

        struct stat st {};
        ASSERT_EQ (::stat (InstanceHandover::socketFileFor (name).getFullPathName().toRawUTF8(), &st), 0);
        // The mask drops the file type bits. What remains must let the owner read and write and
        // give nobody else access.
        EXPECT_EQ (st.st_mode & 0777, 0600u);

        EXPECT_TRUE (InstanceHandover::handOverToRunningInstance (name));
        EXPECT_TRUE (InstanceHandover::handOverToRunningInstance (name));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return launches == 2; }));
    }

    // Gone with the running instance: the next launch runs by itself.
    EXPECT_FALSE (InstanceHandover::socketFileFor (name).exists());
    EXPECT_FALSE (InstanceHandover::handOverToRunningInstance (name));
}

TEST_F (InstanceHandoverTest, AStaleSocketIsReplaced)
{
    // An instance that died leaves its socket behind, with nobody listening.
    const auto path = InstanceHandover::socketFileFor (name).getFullPathName();
    // bind() creates the socket file and close() does not remove it. As listen() is never called,
    // a connection to it is refused.
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // One byte less than the array is copied, so the zeroed address keeps its terminator.
    std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::close (fd);
    EXPECT_FALSE (InstanceHandover::handOverToRunningInstance (name));

    int launches = 0;
    // Binding to a path that exists fails, so the stale file has to go before this instance can
    // listen.
    InstanceHandover running (name, [&] { ++launches; });
    EXPECT_TRUE (running.isListening());
    EXPECT_TRUE (InstanceHandover::handOverToRunningInstance (name));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return launches == 1; }));
}

TEST_F (InstanceHandoverTest, ARegularFileInTheWayIsLeftAlone)
{
    // Unlike a stale socket, an ordinary file may hold someone's data: the instance gives up
    // listening rather than delete it.
    const auto file = InstanceHandover::socketFileFor (name);
    ASSERT_TRUE (file.replaceWithText ("user data"));

    InstanceHandover running (name, [] {});
    EXPECT_FALSE (running.isListening());
    EXPECT_EQ (file.loadFileAsString(), "user data");
}

TEST_F (InstanceHandoverTest, OtherRequestsAreNotAnswered)
{
    int launches = 0;
    InstanceHandover running (name, [&] { ++launches; });

    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, InstanceHandover::socketFileFor (name).getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE would end the
    // whole test run.
    ASSERT_EQ (::send (fd, "quit\n", 5, MSG_NOSIGNAL), 5);
    char reply[8] {};
    // 0 is an orderly close and -1 an error such as a reset; either way no answer came.
    EXPECT_LE (::recv (fd, reply, sizeof (reply), 0), 0);   // closed without an answer
    ::close (fd);

    // Gives a wrongly queued callback time to run, without which the zero below would prove
    // nothing.
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (launches, 0);
}

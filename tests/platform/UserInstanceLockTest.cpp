/*
 * Checks the lock that lets one holder per name and user session run at a time. The lock is a file
 * named after it in the user's runtime folder, so each test uses RuntimeFolder to point
 * XDG_RUNTIME_DIR at a fresh folder, or to unset it, before any lock is entered. Locks are
 * declared after that folder object and are therefore released before their folder is deleted.
 */
#include <platform/instance/UserInstanceLock.h>
#include <platform/instance/UserRuntimeFolder.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using platform::instance::UserInstanceLock;
using platform::instance::userRuntimeFolder;

namespace
{
/** Points XDG_RUNTIME_DIR at a folder (or unsets it) while it lives. */
class RuntimeFolder
{
public:
    explicit RuntimeFolder (bool set = true)
    {
        if (const char* old = std::getenv ("XDG_RUNTIME_DIR"))
            saved = old;

        // When the variable is unset, folder stays empty and the destructor has nothing to delete.
        if (set)
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-run", "", false);
            folder.createDirectory();
            ::setenv ("XDG_RUNTIME_DIR", folder.getFullPathName().toRawUTF8(), 1);
        }
        else
        {
            ::unsetenv ("XDG_RUNTIME_DIR");
        }
    }

    ~RuntimeFolder()
    {
        if (saved.isNotEmpty())
            ::setenv ("XDG_RUNTIME_DIR", saved.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_RUNTIME_DIR");

        if (folder != juce::File())
            folder.deleteRecursively();
    }

    juce::File folder;
    juce::String saved;
};
} // namespace

TEST (UserInstanceLock, ExcludesOtherHoldersOfTheSession)
{
    RuntimeFolder runtime;
    UserInstanceLock first ("TALMIR COHERA"), second ("TALMIR COHERA"), other ("Mixora");

    ASSERT_TRUE (first.enter (0));
    EXPECT_EQ (first.getLockFile(), runtime.folder.getChildFile ("TALMIR COHERA"));
    EXPECT_TRUE (first.getLockFile().existsAsFile());

    // Two objects of one name exclude each other even in one process; another name is free.
    EXPECT_FALSE (second.enter (0));
    EXPECT_TRUE (other.enter (0));

    const auto started = std::chrono::steady_clock::now();
    // With a timeout the call keeps trying until the time is up, while 0 gives an answer at once.
    EXPECT_FALSE (second.enter (100));
    EXPECT_GE (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (100));

    // Entering again counts: the lock stays held until the last exit.
    EXPECT_TRUE (first.enter (0));
    // Entered twice and left once, so one entry remains and second is still shut out.
    first.exit();
    EXPECT_FALSE (second.enter (0));
    first.exit();
    EXPECT_TRUE (second.enter (0));
    second.exit();

    // Deleting an entered lock frees it.
    {
        UserInstanceLock scoped ("TALMIR COHERA");
        ASSERT_TRUE (scoped.enter (0));
    }
    EXPECT_TRUE (first.enter (0));
    first.exit();
}

TEST (UserInstanceLock, AnotherUsersSessionDoesNotSeeTheLock)
{
    RuntimeFolder mine;
    UserInstanceLock held ("TALMIR COHERA");
    ASSERT_TRUE (held.enter (0));

    // Replaces the variable while mine is still alive. Destruction runs in reverse, so this one
    // puts back mine's folder and mine then puts back the original value.
    RuntimeFolder theirs;
    UserInstanceLock theirLock ("TALMIR COHERA");
    EXPECT_TRUE (theirLock.enter (0));
    EXPECT_EQ (theirLock.getLockFile().getParentDirectory(), theirs.folder);
}

TEST (UserInstanceLock, WithoutARuntimeFolderUsesAPrivateOneUnderTmp)
{
    RuntimeFolder none (false);
    const auto folder = userRuntimeFolder();
    ASSERT_EQ (folder, juce::File ("/tmp/mixora-" + juce::String (static_cast<int> (::getuid()))));

    struct stat st {};
    // lstat() does not follow links, so a link planted at this path would be judged itself and
    // fail the mode check.
    ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0700u);
    EXPECT_EQ (st.st_uid, ::getuid());

    // A name of this test's own, so that a program the user runs is not disturbed.
    UserInstanceLock lock ("lock-test-" + juce::String (static_cast<int> (::getpid())));
    ASSERT_TRUE (lock.enter (0));
    EXPECT_EQ (lock.getLockFile().getParentDirectory(), folder);
    lock.exit();
    // This folder is the user's real one and is not deleted with the test, so the file has to be
    // removed by hand.
    lock.getLockFile().deleteFile();
}

TEST (UserInstanceLock, NamesThatWouldLeaveTheFolderAreRefused)
{
    RuntimeFolder runtime;
    // Joined to the folder, these would name the folder itself, its parent and a file in a
    // subfolder.
    for (const char* name : { "", "..", "a/b" })
    {
        SCOPED_TRACE (name);
        UserInstanceLock lock (name);
        EXPECT_FALSE (lock.enter (0));
    }
}

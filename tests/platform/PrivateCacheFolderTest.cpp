/*
 * Checks where the user's cache folder lies and that subfolders made in it are closed to others.
 * Both tests steer the code through XDG_CACHE_HOME, which CacheHomeScope sets and later restores,
 * so they change state shared by the whole process.
 */
#include <platform/cache/PrivateCacheFolder.h>

#include <support/ToolResult.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
/** XDG_CACHE_HOME set as a test says while it lives. */
struct CacheHomeScope
{
    explicit CacheHomeScope (const char* value)
    {
        if (const char* before = std::getenv ("XDG_CACHE_HOME"))
            saved = std::string (before);
        if (value != nullptr)
            ::setenv ("XDG_CACHE_HOME", value, 1);
        else
            ::unsetenv ("XDG_CACHE_HOME");
    }

    ~CacheHomeScope()
    {
        if (saved)
            ::setenv ("XDG_CACHE_HOME", saved->c_str(), 1);
        else
            ::unsetenv ("XDG_CACHE_HOME");
    }

    // Empty optional means the variable was unset, which the destructor must tell apart from set
    // but empty.
    std::optional<std::string> saved;
};
} // namespace

TEST (PrivateCacheFolder, FollowsXdgCacheHomeOnlyWhenAbsolute)
{
    {
        CacheHomeScope scope ("/tmp/somewhere");
        EXPECT_EQ (platform::cache::userCacheFolder(), juce::File ("/tmp/somewhere"));
    }
    // The null entry makes the scope unset the variable; the empty string leaves it set.
    for (const char* notAbsolute : { "relative/cache", "", static_cast<const char*> (nullptr) })
    {
        CacheHomeScope scope (notAbsolute);
        EXPECT_EQ (platform::cache::userCacheFolder(), juce::File ("~/.cache"));
    }
}

TEST (PrivateCacheFolder, MakesEachPartTheUsersAlone)
{
    juce::TemporaryFile root;
    ASSERT_TRUE (root.getFile().createDirectory());
    // Set before the folder is opened, so that nothing is made in the user's real cache.
    CacheHomeScope scope (root.getFile().getFullPathName().toRawUTF8());

    const auto folder = platform::cache::openPrivateCacheFolder ({ "Maker", "firmware", "21" });
    ASSERT_EQ (folder, root.getFile().getChildFile ("Maker/firmware/21"));
    // Each level is checked, since a private last folder alone would leave its parents open.
    for (const auto& made : { "Maker", "Maker/firmware", "Maker/firmware/21" })
        EXPECT_EQ (testsupport::runTool ({ "stat", "-c", "%a", root.getFile().getChildFile (made).getFullPathName() }).output.trim(), "700");

    // A part that is not a plain name never leaves the cache folder.
    for (const char* part : { "..", ".", "a/b", "" })
        EXPECT_EQ (platform::cache::openPrivateCacheFolder ({ "Maker", part }), juce::File()) << part;

    root.getFile().deleteRecursively();
}

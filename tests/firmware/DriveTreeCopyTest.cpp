// The backup's copy of a drive's tree on its own thread: what it refuses to follow or write through,
// and how it ends when stopped in the middle of a file.

#include <firmware/DriveTreeCopy.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace
{
/** A source tree and an empty destination in a temporary folder of their own, and a place outside. */
struct Trees
{
    Trees()
    {
        fs::create_directories (source);
        fs::create_directories (destination);
        fs::create_directories (outside);
    }

    ~Trees() { fs::remove_all (root); }

    static void write (const fs::path& file, std::size_t size)
    {
        fs::create_directories (file.parent_path());
        std::ofstream out (file, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i)
            out.put (static_cast<char> (i * 7));
    }

    /** Runs a copy to its end; nothing when it did not end within a minute. */
    std::optional<bool> copy (DriveTreeCopy::FileObserver observer = {})
    {
        DriveTreeCopy c (juce::File (source.string()), juce::File (destination.string()), std::move (observer));
        c.start();
        if (! testsupport::runMessageLoopUntil ([&] { return c.hasEnded(); }, 60000))
            return std::nullopt;
        return c.succeeded();
    }

    const fs::path root = fs::path (juce::File::createTempFile ("trees").getFullPathName().toStdString());
    const fs::path source = root / "drive", destination = root / "copy", outside = root / "outside";
};
} // namespace

TEST (DriveTreeCopy, NeverWritesThroughAFolderReplacedByALink)
{
    Trees trees;
    Trees::write (trees.source / "sub" / "first.wav", 10);
    Trees::write (trees.source / "sub" / "second.wav", 10);

    // While the copy runs, its folder in the destination becomes a link to a place outside.
    const auto copied = trees.copy ([&] (const std::string& file)
    {
        if (file.rfind ("sub/", 0) == 0 && ! fs::is_symlink (trees.destination / "sub"))
        {
            fs::remove_all (trees.destination / "sub");
            fs::create_directory_symlink (trees.outside, trees.destination / "sub");
        }
    });

    ASSERT_TRUE (copied.has_value());
    EXPECT_FALSE (*copied);
    EXPECT_TRUE (fs::is_empty (trees.outside)) << "nothing was written outside the destination";
}

TEST (DriveTreeCopy, NamesAreCopiedAsTheBytesTheyAre)
{
    Trees trees;
    const std::string name = "take \xff\xfe.wav";   // not UTF-8
    Trees::write (trees.source / name, 100);
    Trees::write (trees.source / "ok.wav", 100);

    EXPECT_EQ (trees.copy(), std::optional<bool> (true));
    EXPECT_EQ (fs::file_size (trees.destination / name), 100u);
    EXPECT_EQ (fs::file_size (trees.destination / "ok.wav"), 100u);
}

TEST (DriveTreeCopy, NestingDeeperThanTheLimitFails)
{
    for (const int depth : { DriveTreeCopy::maxDepth, DriveTreeCopy::maxDepth + 1 })
    {
        SCOPED_TRACE (depth);
        Trees trees;
        auto folder = trees.source;
        for (int i = 0; i < depth; ++i)
            folder /= "d";
        Trees::write (folder / "deep.txt", 4);

        EXPECT_EQ (trees.copy(), std::optional<bool> (depth <= DriveTreeCopy::maxDepth));
    }
}

TEST (DriveTreeCopy, StoppingInTheMiddleOfAFileRemovesItsPart)
{
    Trees trees;
    Trees::write (trees.source / "a.wav", 10);
    Trees::write (trees.source / "b.wav", 10);
    Trees::write (trees.source / "big.wav", 4 * DriveTreeCopy::chunkBytes);

    std::atomic<bool> holding { false };
    {
        // Held at the big file until it is asked to stop, as destroying it asks.
        DriveTreeCopy copy (juce::File (trees.source.string()), juce::File (trees.destination.string()),
                            [&] (const std::string& file)
                            {
                                if (file != "big.wav")
                                    return;
                                holding = true;
                                while (! juce::Thread::currentThreadShouldExit())
                                    juce::Thread::sleep (1);
                            });
        copy.start();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return holding.load(); }, 60000));
    }

    // Only whole files stay: the ones copied before it.
    EXPECT_FALSE (fs::exists (trees.destination / "big.wav"));
    for (const auto& entry : fs::directory_iterator (trees.destination))
    {
        const auto name = entry.path().filename().string();
        EXPECT_TRUE (name == "a.wav" || name == "b.wav") << name;
        EXPECT_EQ (entry.file_size(), 10u) << name;
    }
}

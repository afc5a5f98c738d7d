#include "dorvel/app/shell/ReportFiles.h"

#include "dorvel/i18n/Phrasebook.h"

#include "Checkers.h"
#include "TempUser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace tamblet::dorvel;

namespace
{
std::string contentsOf (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** The names in the folder, hidden ones too. */
std::vector<std::string> namesIn (const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    return names;
}

/** A fresh folder of this test's own. */
std::filesystem::path testFolder()
{
    const auto folder = tempuser::userFolder() / "report-files" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all (folder);
    std::filesystem::create_directories (folder);
    return folder;
}

juce::File fileAt (const std::filesystem::path& path)
{
    return juce::File (juce::String (path.string()));
}

/** A picture with some detail in it, so that its PNG is not a few bytes. */
juce::Image picture()
{
    juce::Image image (juce::Image::ARGB, 300, 200, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::darkslateblue);
    g.setColour (juce::Colours::orange);
    for (int i = 0; i < 40; ++i)
        g.drawLine (0.0f, 5.0f * (float) i, 300.0f, 200.0f - 3.0f * (float) i, 1.5f);
    return image;
}
} // namespace

// A new file is written whole, an existing one replaced, and no temporary sibling stays behind.
TEST (ReportFiles, TheBytesBecomeTheWholeFile)
{
    const auto folder = testFolder();
    const auto target = folder / "song loudness.toml";
    const std::string first = "file = \"song.wav\"\n", second = "x\n";

    ASSERT_TRUE (replaceFileWith (fileAt (target), first.data(), first.size()));
    EXPECT_EQ (contentsOf (target), first);
    ASSERT_TRUE (replaceFileWith (fileAt (target), second.data(), second.size()));
    EXPECT_EQ (contentsOf (target), second);
    EXPECT_EQ (namesIn (folder), std::vector<std::string> { "song loudness.toml" });
}

// A write that fails part-way (the file size limit stands in for a full disk) keeps the old file
// as it was, leaves no temporary sibling and reports "Cannot write" with the full path, for text
// and for pictures alike; without the limit the same writers succeed.
TEST (ReportFiles, AFailedWriteKeepsTheOldFile)
{
    tamblet::i18n::Phrasebook::instance().setLanguage (0);
    struct Case { const char* name; FileSaver::Writer writer; };
    for (const Case& c : { Case { "song loudness.toml", textWriter (std::string (4000, 'a')) },
                           Case { "song loudness.png", pictureWriter (picture()) } })
    {
        SCOPED_TRACE (c.name);
        const auto folder = testFolder();
        const auto target = folder / c.name;
        std::ofstream (target, std::ios::binary) << "the old file";

        juce::String failure;
        {
            const shellcheck::FileSizeLimit limit (64);
            failure = c.writer (fileAt (target));
        }
        EXPECT_EQ (failure, "Cannot write " + fileAt (target).getFullPathName());
        EXPECT_EQ (contentsOf (target), "the old file");
        EXPECT_EQ (namesIn (folder), std::vector<std::string> { c.name });

        EXPECT_EQ (c.writer (fileAt (target)), juce::String());
        EXPECT_GT (std::filesystem::file_size (target), 64u);
        EXPECT_EQ (namesIn (folder), std::vector<std::string> { c.name });
    }
}

// A folder that does not exist, and an empty picture, fail without creating anything.
TEST (ReportFiles, NothingToWriteIntoFailsCleanly)
{
    tamblet::i18n::Phrasebook::instance().setLanguage (0);
    const auto folder = testFolder();
    const auto missing = fileAt (folder / "gone" / "song loudness.json");
    EXPECT_EQ (textWriter ("{}\n") (missing), "Cannot write " + missing.getFullPathName());
    const auto empty = fileAt (folder / "song loudness.png");
    EXPECT_EQ (pictureWriter (juce::Image()) (empty), "Cannot write " + empty.getFullPathName());
    EXPECT_TRUE (std::filesystem::is_empty (folder));
}

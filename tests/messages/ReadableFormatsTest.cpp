/*
 * Checks the table of readable formats on three levels: the rows and their order, the lookup of a
 * row by its exact name, and the wording built from the platform bits. The tests address rows by
 * index, so reordering the table breaks them even when its content is unchanged.
 */
#include "core/messages/ReadableFormats.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel::session;

TEST (ReadableFormats, RowsAreTheTableInOrder)
{
    const auto rows = platformRows();
    ASSERT_EQ (rows.size(), 8u);
    // Equal data pointers mean platformRows() hands out the table itself, not a copy of it.
    EXPECT_EQ (rows.data(), readableFormatTable.data());

    const char* names[] = { "WAV file",  "AIFF file", "FLAC file",  "MP3 file", "Ogg-Vorbis file",
                            "Opus file", "CoreAudio supported file", "Windows Media" };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].formatName, names[i]);
        EXPECT_FALSE (rows[i].words[0].empty()) << names[i];
        EXPECT_NE (rows[i].platforms, 0) << names[i];
        EXPECT_EQ (rows[i].platforms & ~platformEvery, 0) << names[i];
    }
    EXPECT_EQ (rows[6].words[2], "Opus in .ogg");
    EXPECT_TRUE (rows[7].words[1].empty());
}

TEST (ReadableFormats, FindPlatformMatchesTheNameByteForByte)
{
    EXPECT_EQ (findPlatform ("Opus file"), &readableFormatTable[5]);
    EXPECT_EQ (findPlatform ("Windows Media"), &readableFormatTable[7]);
    for (const char* other : { "opus file", "Opus file ", "Opus", "", "WAV" })
        EXPECT_EQ (findPlatform (other), nullptr) << '"' << other << '"';
}

TEST (ReadableFormats, PlatformTextNamesThePlatformsInOrder)
{
    // Bit 1 stands for macOS, 2 for Windows and 4 for Linux; higher bits are ignored. So 0x11
    // reads as 1, 0x0f as 7, and 0x80 leaves no platform and gives empty text.
    const std::pair<int, std::string> cases[] = {
        { 1, "on macOS only" },
        { 2, "on Windows only" },
        { 4, "on Linux only" },
        { 3, "on macOS and Windows" },
        { 5, "on macOS and Linux" },
        { 6, "on Windows and Linux" },
        { 7, "on every system" },
        { 0x11, "on macOS only" },
        { 0xff, "on every system" },
        { 0x0f, "on every system" },
        { 0, "" },
        { 0x80, "" },
    };
    for (const auto& [mask, text] : cases)
        EXPECT_EQ (platformText (static_cast<std::uint8_t> (mask)), text) << mask;
}

TEST (ReadableFormats, SentenceGroupsTheFormatsByPlatform)
{
    EXPECT_EQ (formatsByPlatformText(),
               "WAV, AIFF, FLAC, MP3, Ogg Vorbis and Opus (.opus) on every system; "
               "M4A (AAC, ALAC), CAF and Opus in .ogg on macOS only; WMA on Windows only");
}

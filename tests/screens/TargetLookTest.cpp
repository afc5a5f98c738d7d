#include "brimvale/screens/TargetLook.h"

#include "brimvale/desk/DeskWords.h"
#include "dorvel/i18n/Phrasebook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamblet::brimvale;
using tamblet::i18n::Phrasebook;

namespace
{
struct ColourCase
{
    std::string key;
    juce::uint32 argb;
};

/** Whether each colour channel of `actual` is within one step of `expected`. */
void expectNear (juce::Colour actual, double red, double green, double blue)
{
    EXPECT_EQ (actual.getAlpha(), 255);
    EXPECT_NEAR (actual.getRed(), red, 1.0);
    EXPECT_NEAR (actual.getGreen(), green, 1.0);
    EXPECT_NEAR (actual.getBlue(), blue, 1.0);
}
} // namespace

// Every key with a colour of its own, and keys without one, whose palette entries were worked out
// apart from the code (by Python, over each key's UTF-8 bytes, wrapping at 2^64).
TEST (TraceColour, KeysTakeTheirOwnColourOrTheirHashedPaletteEntry)
{
    const std::vector<ColourCase> cases {
        { "maxClean", 0xff7be29a }, { "maxDense", 0xffffd75e }, { "maxExtreme", 0xfff59a4a },
        { "maxNuke", 0xffef5a6f }, { "allStreaming", 0xff9ec1ef }, { "appleMusic", 0xff6fd6e8 },
        { "deezer", 0xffb48cff }, { "spotifyLoud", 0xffff8fc7 }, { "youtubeMusic", 0xffc8e86b },
        { "lp", 0xfff2c48d }, { "cdDynamic", 0xff7fe0c4 }, { "cd", 0xffff9f80 },
        { "bandcamp", 0xff8fa8ff }, { "club", 0xffe6a3ff },
        // hashed: palette entry 0, 3, 2, 10, 11, 3 (bytes above 127), 10 (the hash wraps)
        { "", 0xff9ec1ef }, { "curve3Dense", 0xffff8fc7 }, { "spotify", 0xffb48cff },
        { "tidal", 0xffc9b18a }, { "radio", 0xff5fb8ff }, { "\xc3\x9c" "bersicht", 0xffff8fc7 },
        { "longKeyNameToOverflowSixtyFourBitsOfTheHashForSure", 0xffc9b18a },
        // a mode's curve keys are only those of the four modes
        { "curve4", 0xff6fd6e8 }, { "curve", 0xffff8fc7 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (traceColour (c.key).getARGB(), c.argb) << c.key;
}

// A mode's "curve4" colour is its max colour 30 % of the way to black, its "curve" colour 40 % of
// the way to white; the same key always gives the same colour.
TEST (TraceColour, CurveKeysDarkenOrLightenTheirModesColour)
{
    const std::vector<ColourCase> modes { { "Clean", 0xff7be29a }, { "Dense", 0xffffd75e },
                                          { "Extreme", 0xfff59a4a }, { "Nuke", 0xffef5a6f } };
    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.key);
        const juce::Colour max (mode.argb);
        const auto darker = traceColour ("curve4" + mode.key);
        const auto lighter = traceColour ("curve" + mode.key);
        expectNear (darker, max.getRed() * 0.7, max.getGreen() * 0.7, max.getBlue() * 0.7);
        expectNear (lighter, max.getRed() + (255 - max.getRed()) * 0.4,
                    max.getGreen() + (255 - max.getGreen()) * 0.4, max.getBlue() + (255 - max.getBlue()) * 0.4);
        EXPECT_EQ (darker, max.interpolatedWith (juce::Colours::black, 0.3f));
        EXPECT_EQ (lighter, max.interpolatedWith (juce::Colours::white, 0.4f));
        EXPECT_EQ (traceColour ("curve4" + mode.key), darker);
    }
}

// The own target keeps what follows "Own" after its translated word; the three service keys take
// their words and keep a " Warm" ending; any other key shows its display name.
TEST (TargetLabel, OwnAndServiceKeysAreWordedOthersShownAsNamed)
{
    auto& book = Phrasebook::instance();
    book.load (deskWords, deskWordsSize);
    struct Case
    {
        int language;
        std::string key, name, label;
    };
    const std::vector<Case> cases {
        { 0, "own", "Own \xe2\x88\x92" "12 LUFS", "Own \xe2\x88\x92" "12 LUFS" },
        { 1, "own", "Own \xe2\x88\x92" "12 LUFS", "Eigenes \xe2\x88\x92" "12 LUFS" },
        { 1, "own", "Own", "Eigenes" },
        { 1, "own", "Mine", "Eigenes" },
        { 0, "club", "Club Warm", "Club / DJ Warm" },
        { 0, "club", "Club", "Club / DJ" },
        { 1, "allStreaming", "All streaming Warm", "Alle Streamingdienste Warm" },
        { 0, "lp", "LP Warm", "Vinyl (LP) Warm" },
        { 0, "lp", " Warm", "Vinyl (LP)" },
        { 0, "lp", "LP warm", "Vinyl (LP)" },
        { 1, "spotify", "Spotify", "Spotify" },
        { 0, "spotify", "Spotify Warm", "Spotify Warm" },
        { 0, "", "", "" },
    };
    for (const auto& c : cases)
    {
        book.setLanguage (c.language);
        EXPECT_EQ (targetLabel (c.key, juce::String::fromUTF8 (c.name.c_str())).toStdString(), c.label)
            << c.key << " / " << c.name << " in " << c.language;
    }
    book.setLanguage (0);
}

// One decimal, and the minus sign U+2212 only on a number that does not read 0.0.
TEST (SignedDbText, ATrueMinusSignOnlyWhereTheDigitsAreNotZero)
{
    const std::string minus = "\xe2\x88\x92";
    const std::vector<std::pair<double, std::string>> cases {
        { -0.04, "0.0" }, { -0.06, minus + "0.1" }, { 0.0, "0.0" }, { -0.0, "0.0" }, { 0.04, "0.0" },
        { 0.06, "0.1" }, { -14.04, minus + "14.0" }, { 3.14159, "3.1" }, { -1.96, minus + "2.0" },
        // -0.05 is stored just past -0.05 and prints as 0.1, so it carries the sign
        { -0.05, minus + "0.1" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (signedDbText (value).toStdString(), text) << value;
}

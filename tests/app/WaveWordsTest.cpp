#include "dorvel/app/WaveWords.h"

#include "dorvel/i18n/Phrasebook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamblet::dorvel;
using tamblet::i18n::Phrasebook;

namespace
{
struct WordsCase
{
    int value;
    std::string english;
};
} // namespace

// Every wave method and scale has its words in English, the scales 2 to 5 with their dB floors;
// values outside the range have none.
TEST (WaveWords, EachMethodAndScaleHasItsEnglishWords)
{
    Phrasebook::instance().setLanguage (0);
    const std::vector<WordsCase> methods { { 0, "peaks" }, { 1, "envelope" }, { 2, "peaks + RMS" },
                                           { 3, "envelope + RMS" }, { -1, "" }, { 4, "" } };
    for (const auto& c : methods)
        EXPECT_EQ (waveMethodWords (c.value).toStdString(), c.english) << c.value;

    const std::vector<WordsCase> scales { { 0, "whole wave" }, { 1, "half" }, { 2, "dB from \u221212" },
                                          { 3, "dB from \u221224" }, { 4, "dB from \u221248" },
                                          { 5, "dB from \u221260" }, { -1, "" }, { 6, "" } };
    for (const auto& c : scales)
        EXPECT_EQ (scaleWords (c.value).toStdString(), c.english) << c.value;
}

// The words follow the current language.
TEST (WaveWords, TheWordsFollowTheLanguage)
{
    auto& book = Phrasebook::instance();
    book.setLanguage (1);
    EXPECT_EQ (waveMethodWords (1).toStdString(), "Hüllkurve");
    EXPECT_EQ (scaleWords (3).toStdString(), "dB ab \u221224");
    book.setLanguage (0);
    EXPECT_EQ (scaleWords (3).toStdString(), "dB from \u221224");
}

// The legend's three curve names, in the current language; the maximum keeps its placeholder.
TEST (WaveWords, TheCurveNamesFollowTheLanguage)
{
    auto& book = Phrasebook::instance();
    book.setLanguage (0);
    const auto english = curveWords();
    EXPECT_EQ (english[0].toStdString(), "short-term");
    EXPECT_EQ (english[1].toStdString(), "momentary");
    EXPECT_EQ (english[2].toStdString(), "max {0}");
    book.setLanguage (1);
    const auto german = curveWords();
    EXPECT_EQ (german[0].toStdString(), "Kurzzeit");
    EXPECT_EQ (german[2].toStdString(), "max. {0}");
    book.setLanguage (0);
}

/*
 * Checks that verdicts, hints and counts are worded properly in several languages. Small builders
 * make a verdict or a report from a few numbers, and the wording functions turn it into text in
 * whatever language the shared phrasebook holds at that moment. An InLanguage object must
 * therefore be alive before any words are asked for. English text is compared with what the core's
 * own functions give for the same values, other languages with fixed sentences.
 */
#include "dorvel/app/shell/ReportWording.h"

#include "core/messages/reports/ReportHints.h"
#include "core/messages/VerdictWords.h"
#include "dorvel/i18n/Languages.h"

#include "InLanguage.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamblet;
using namespace tamblet::dorvel;

namespace
{
using shellcheck::InLanguage;

// The fourth value stays 0.0 in every verdict made here, so the cases differ only in gain, target,
// played loudness and the upward case.
Verdict verdictOf (Upward upward, double gain, double target = -14.0, double played = -14.0)
{
    return Verdict { "spotify", "Spotify", target, 0.0, gain, played, upward };
}

// Rate, channels and length are fixed, and fields not set here keep their defaults, so a hint can
// change only with the three arguments.
LoudnessReport reportOf (double integrated, double truePeak, int clipRuns)
{
    LoudnessReport report;
    report.sampleRate = 44100.0;
    report.channels = 2;
    report.seconds = 200.0;
    report.integratedLufs = integrated;
    report.truePeakDbtp = truePeak;
    report.clipRuns = clipRuns;
    return report;
}
} // namespace

// The counts sit where the rules part: Russian goes by the last digits, so 21 is One but 11 and
// 111 are Many, while Polish 21 and Czech 22 are Many. Romanian 101 is Few and 120 is Many.
TEST (ReportWording, CountFormsFollowEachLanguage)
{
    struct Case { const char* code; long long count; const char* form; };
    for (const Case& c : { Case { "ru", 1, "One" }, Case { "ru", 2, "Few" }, Case { "ru", 5, "Many" },
                           Case { "ru", 21, "One" }, Case { "ru", 22, "Few" }, Case { "ru", 25, "Many" },
                           Case { "ru", 11, "Many" }, Case { "ru", 12, "Many" }, Case { "ru", 111, "Many" },
                           Case { "ru", 0, "Many" }, Case { "uk", 101, "One" }, Case { "uk", 104, "Few" },
                           Case { "pl", 1, "One" }, Case { "pl", 21, "Many" }, Case { "pl", 22, "Few" },
                           Case { "pl", 14, "Many" }, Case { "cs", 0, "Many" }, Case { "cs", 1, "One" },
                           Case { "cs", 4, "Few" }, Case { "cs", 22, "Many" }, Case { "fr", 0, "One" },
                           Case { "fr", 1, "One" }, Case { "fr", 2, "Many" }, Case { "ro", 0, "Few" },
                           Case { "ro", 1, "One" }, Case { "ro", 19, "Few" }, Case { "ro", 20, "Many" },
                           Case { "ro", 101, "Few" }, Case { "ro", 120, "Many" }, Case { "en", 0, "Many" },
                           Case { "en", 1, "One" }, Case { "en", 21, "Many" }, Case { "pt", 0, "Many" },
                           Case { "de", 1, "One" }, Case { "tr", 2, "Many" } })
    {
        SCOPED_TRACE (std::string (c.code) + " " + std::to_string (c.count));
        // The language lookup is dereferenced unchecked, so each code in the table must be a known
        // one.
        EXPECT_STREQ (countForm (*i18n::languageByCode (c.code), c.count), c.form);
    }
}

// In English the words are those of the core's own reports, case by case: two makings of one
// sentence that must agree. The edge of a turned-down track is 0.05 dB.
TEST (ReportWording, EnglishVerdictsAreTheReportsOwnWords)
{
    const InLanguage english ("en");
    EXPECT_EQ (verdictWords (verdictOf (Upward::notNeeded, -0.04), reportVerdictKeys), "plays it as it is");
    EXPECT_EQ (verdictWords (verdictOf (Upward::notNeeded, -0.05), reportVerdictKeys), "turns it down 0.1 dB");

    for (const Verdict& v : { verdictOf (Upward::notNeeded, -0.04), verdictOf (Upward::notNeeded, -0.05),
                              verdictOf (Upward::notNeeded, -3.46), verdictOf (Upward::notNeeded, 0.0),
                              verdictOf (Upward::full, 2.04, -14.0, -14.0),
                              verdictOf (Upward::partlyByPeaks, 0.04, -14.0, -17.5),
                              verdictOf (Upward::partlyByPeaks, 1.5, -14.0, -16.0),
                              verdictOf (Upward::withLimiter, 3.5, -14.0, -14.0),
                              verdictOf (Upward::never, 0.0, -16.0, -19.3),
                              verdictOf (Upward::unknown, 0.0, -14.0, -17.25) })
    {
        SCOPED_TRACE (static_cast<int> (v.upward));
        // The core takes the upward case as a plain int, so the numbering of Upward has to agree
        // with the core's.
        EXPECT_EQ (verdictWords (v, reportVerdictKeys).toStdString(),
                   vantrel::session::whatItDoes (v.targetLufs, v.deltaDb, v.gainDb, v.playedLufs, static_cast<int> (v.upward)));
    }
    // A value with no wording of its own gives an empty text, not a neighbouring sentence.
    EXPECT_EQ (verdictWords (verdictOf (static_cast<Upward> (9), 1.0), reportVerdictKeys), "");
}

TEST (ReportWording, VerdictsSpeakTheCurrentLanguage)
{
    const InLanguage german ("de");
    // The number keeps its decimal point in German too.
    EXPECT_EQ (verdictWords (verdictOf (Upward::notNeeded, -0.05), reportVerdictKeys), "senkt den Pegel um 0.1 dB");
    // The keys are the caller's: another table words the same verdict its own way.
    VerdictKeys headlines { "headlineDown", "headlineAsIs", "headlineUp", "headlineNoRoom",
                            "headlinePeaksStop", "headlineWithLimiter", "headlineNever", "headlineUnknown" };
    // The later object wins while the German one is still alive; both destructors set English, not
    // the language before them.
    const InLanguage english ("en");
    // 2.0 is the target less the played loudness, -14.0 - (-16.0); 1.5 is the gain.
    EXPECT_EQ (verdictWords (verdictOf (Upward::partlyByPeaks, 1.5, -14.0, -16.0), headlines),
               "Turns it up 1.5 dB, the peaks stop it: plays 2.0 dB quieter.");
}

// The English hints are the core's; a clip count picks its form by the language's rule.
TEST (ReportWording, UnmasteredHints)
{
    {
        const InLanguage english ("en");
        for (const LoudnessReport& r : { reportOf (-18.3, -3.0, 0), reportOf (-9.0, 2.54, 0), reportOf (-14.0, 0.5, 3),
                                         reportOf (-14.0, 0.5, 120), reportOf (-9.0, -1.0, 0) })
            EXPECT_EQ (unmasteredWords (r).toStdString(), vantrel::session::unmasteredHint (r));
        // The loop would also pass if both sides gave the same needless hint, so the empty text is
        // pinned here.
        EXPECT_EQ (unmasteredWords (reportOf (-9.0, -1.0, 0)), "");
    }
    {
        const InLanguage romanian ("ro");
        // 101 takes the Few form, without the "de" that 120 gets as Many.
        EXPECT_EQ (unmasteredWords (reportOf (-14.0, 0.5, 101)), juce::CharPointer_UTF8 ("Pare un mix nemasterizat: are clipping \xc3\xaen 101 locuri."));
        EXPECT_EQ (unmasteredWords (reportOf (-14.0, 0.5, 120)), juce::CharPointer_UTF8 ("Pare un mix nemasterizat: are clipping \xc3\xaen 120 de locuri."));
    }
    {
        const InLanguage russian ("ru");
        // Only the ending is compared, which holds the count and its noun: 21 and 25 need
        // different forms.
        EXPECT_TRUE (unmasteredWords (reportOf (-14.0, 0.5, 21)).endsWith (juce::CharPointer_UTF8 ("21 \xd0\xbc\xd0\xb5\xd1\x81\xd1\x82\xd0\xb5.")));
        EXPECT_TRUE (unmasteredWords (reportOf (-14.0, 0.5, 25)).endsWith (juce::CharPointer_UTF8 ("25 \xd0\xbc\xd0\xb5\xd1\x81\xd1\x82\xd0\xb0\xd1\x85.")));
    }
}

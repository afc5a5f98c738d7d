/*
 * Checks the sentence shown when a file cannot be opened or measured, for each kind of failure in
 * English and German. Every row of a table is turned into a MeasureOutcome, worded by
 * openErrorWords and compared with the exact text in both languages. The language is a setting of
 * the one shared Phrasebook, so the test that changes it expects English at the start and puts it
 * back at the end.
 */
#include "brimvale/desk/OpenErrorWords.h"
#include "dorvel/i18n/Phrasebook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using tamblet::MeasureFailure;
using tamblet::MeasureOutcome;
using tamblet::brimvale::openErrorWords;
using tamblet::i18n::Phrasebook;

namespace
{
// One failed measurement and its two sentences. The rate and channel count are worded for a format
// outside the limits, and the rate and frames read for a read error; the other kinds ignore them.
struct Case
{
    MeasureFailure failure;
    double sampleRate;
    int channels;
    std::int64_t framesRead;
    const char* english;
    const char* german;
};

MeasureOutcome outcomeOf (const Case& c)
{
    MeasureOutcome outcome;
    outcome.failure = c.failure;
    // Appears in none of the expected sentences, so a row fails if this text is passed on to the
    // user.
    outcome.error = "the measurer's own text";
    outcome.format.sampleRate = c.sampleRate;
    outcome.format.channels = c.channels;
    outcome.framesRead = c.framesRead;
    return outcome;
}

// Every comparison with NaN is false, so a check written as "rate <= 0" would let it through to
// the division.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The time of a read error is the frames read divided by the rate, in whole seconds: 44100 * 75 +
// 100 frames are a little over 75 s and give 1:15, and 3725 s give 1:02:05 with the hour in front.
// Rates are told in kHz, 44100 as 44.1 with a point in German too. Kinds outside the enumeration,
// 7 and -1, give an empty text, as no failure does.
const Case cases[] {
    { MeasureFailure::none, 48000.0, 2, 0, "", "" },
    { MeasureFailure::noSuchFile, 0.0, 0, 0, "File not found.", "Datei nicht gefunden." },
    { MeasureFailure::notAudio, 0.0, 0, 0, "Not an audio file this app can read. It reads WAV, FLAC.",
      "Keine Audiodatei, die diese App lesen kann. Lesbar sind: WAV, FLAC." },
    { MeasureFailure::outsideLimits, 4000.0, 2, 0,
      "This format cannot be measured: 4 kHz, stereo. The meters take 8 kHz to 768 kHz and up to 16 channels.",
      "Dieses Format kann nicht gemessen werden: 4 kHz, stereo. Die Messung verarbeitet 8 kHz bis 768 kHz und bis zu 16 Kanäle." },
    { MeasureFailure::outsideLimits, 1536000.0, 1, 0,
      "This format cannot be measured: 1536 kHz, mono. The meters take 8 kHz to 768 kHz and up to 16 channels.",
      "Dieses Format kann nicht gemessen werden: 1536 kHz, mono. Die Messung verarbeitet 8 kHz bis 768 kHz und bis zu 16 Kanäle." },
    { MeasureFailure::outsideLimits, 44100.0, 24, 0,
      "This format cannot be measured: 44.1 kHz, 24 channels. The meters take 8 kHz to 768 kHz and up to 16 channels.",
      "Dieses Format kann nicht gemessen werden: 44.1 kHz, 24 Kanäle. Die Messung verarbeitet 8 kHz bis 768 kHz und bis zu 16 Kanäle." },
    { MeasureFailure::tooLong, 48000.0, 2, 0, "The file is too long to measure.", "Die Datei ist zu lang, um gemessen zu werden." },
    { MeasureFailure::readError, 44100.0, 2, 44100 * 75 + 100, "The file could not be read past 1:15.",
      "Die Datei konnte nur bis 1:15 gelesen werden." },
    { MeasureFailure::readError, 48000.0, 2, std::int64_t { 48000 } * 3725, "The file could not be read past 1:02:05.",
      "Die Datei konnte nur bis 1:02:05 gelesen werden." },
    // A rate that is not positive places the read nowhere: it ended at the start.
    { MeasureFailure::readError, 0.0, 2, 1000, "The file could not be read past 0:00.",
      "Die Datei konnte nur bis 0:00 gelesen werden." },
    { MeasureFailure::readError, -44100.0, 2, 441000, "The file could not be read past 0:00.",
      "Die Datei konnte nur bis 0:00 gelesen werden." },
    { MeasureFailure::readError, nan, 2, 441000, "The file could not be read past 0:00.",
      "Die Datei konnte nur bis 0:00 gelesen werden." },
    { MeasureFailure::cancelled, 48000.0, 2, 0, "Measuring was cancelled.", "Die Messung wurde abgebrochen." },
    { static_cast<MeasureFailure> (7), 48000.0, 2, 0, "", "" },
    { static_cast<MeasureFailure> (-1), 48000.0, 2, 0, "", "" },
};
} // namespace

TEST (OpenErrorWords, EveryFailureKindInEnglishAndGerman)
{
    auto& book = Phrasebook::instance();
    // Stops at once if an earlier test left another language, which would otherwise fail the
    // English rows for no visible reason.
    ASSERT_EQ (book.language(), 0);
    for (const int language : { 0, 1 })
    {
        book.setLanguage (language);
        for (const Case& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "language " << language << ", kind " << static_cast<int> (c.failure)
                                             << ", " << c.sampleRate << " Hz, " << c.channels << " channels");
            EXPECT_EQ (openErrorWords (outcomeOf (c), "WAV, FLAC"),
                       juce::String::fromUTF8 (language == 0 ? c.english : c.german));
        }
    }
    // Reached even after failed rows, because EXPECT does not leave the test; the tests after this
    // one read English.
    book.setLanguage (0);
}

TEST (OpenErrorWords, TheFormatsTextIsShownAsItIs)
{
    MeasureOutcome outcome;
    outcome.failure = MeasureFailure::notAudio;
    // The formats are put into the sentence's placeholder last of all: braces within them must not
    // be filled in again.
    EXPECT_EQ (openErrorWords (outcome, "{0} {1} WAV"), "Not an audio file this app can read. It reads {0} {1} WAV.");
}

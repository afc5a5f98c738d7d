/*
 * Turns measurements and log lines into the text that the tables show. A row carries a kind number
 * instead of a label, and rowLabel looks the label up when it is needed, so it follows the
 * language; value and help text are fixed when the row is built.
 */
#include "brimvale/screens/desk/ReadingRows.h"

#include "brimvale/screens/TargetLook.h"
#include "core/messages/NumberFormat.h"
#include "dorvel/i18n/Phrasebook.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tamblet::brimvale
{
namespace
{
juce::String utf8 (const std::string& text) { return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())); }

ReadingRow row (int kind, juce::String value, const char* helpKey)
{
    ReadingRow made;
    made.kind = kind;
    made.value = value.toStdString();
    made.detail = i18n::Phrasebook::instance().words (helpKey).toStdString();
    return made;
}
} // namespace

juce::String rowLabel (const ReadingRow& row)
{
    // Kinds count from 1 and the key array from 0: kind 5 reads index 4, "readingIntegrated".
    if (row.kind >= 1 && row.kind <= static_cast<int> (readingWordsKeys.size()))
        return i18n::Phrasebook::instance().words (readingWordsKeys[static_cast<std::size_t> (row.kind - 1)]);
    return utf8 (row.label);
}

juce::String readingValue (std::optional<double> value, const char* unit)
{
    if (! value.has_value())
        return i18n::Phrasebook::instance().words ("notAvailable");
    return signedDbText (*value) + " " + unit;
}

juce::String formatDescription (double sampleRate, int bits, bool isFloat, int channels)
{
    const auto& book = i18n::Phrasebook::instance();
    const juce::String dot = juce::String::fromUTF8 (" \xC2\xB7 ");
    juce::String text = utf8 (vantrel::session::formatKhz (sampleRate)) + dot;
    if (bits > 0)
        text << (isFloat ? book.words ("floatDepth") : book.wordsWith ("bitDepth", { juce::String (bits) })) << dot;
    return text + i18n::channelWords (channels);
}

std::vector<ReadingRow> reportRows (const LoudnessReport& report)
{
    // The order here is the display order, not that of the kinds. Each number must still match its
    // place in readingWordsKeys, or the row gets another reading's label. The format row passes 0
    // bits, which leaves out the depth and its dot.
    return { row (5, readingValue (report.integratedLufs, "LUFS"), "readingIntegratedHelp"),
             row (6, readingValue (report.truePeakDbtp, "dBTP"), "readingTruePeakHelp"),
             row (7, readingValue (report.lraLu, "LU"), "readingLraHelp"),
             row (8, readingValue (report.plrDb, "dB"), "readingPlrHelp"),
             row (14, readingValue (report.shortTermMaxLufs, "LUFS"), "readingShortTermMaxHelp"),
             row (15, readingValue (report.momentaryMaxLufs, "LUFS"), "readingMomentaryMaxHelp"),
             row (4, formatDescription (report.sampleRate, 0, false, report.channels), "readingFormatHelp") };
}

juce::String logLineText (const vantrel::session::LogLine& line)
{
    // Rounded to tenths first: splitting first and rounding the rest would print 59.96 s as 0:60.0.
    const double seconds = std::isfinite (line.seconds) ? std::clamp (line.seconds, 0.0, 1.0e12) : 0.0;
    // The clamp above keeps this product within a long long, and non-finite or negative times
    // count as 0.
    const auto tenths = static_cast<long long> (std::llround (seconds * 10.0));
    const long long minutes = tenths / 600;
    // Padding to four characters keeps the seconds two digits wide: 65.3 s is 653 tenths, so 1
    // minute and "5.3", shown as 1:05.3.
    const juce::String rest (static_cast<double> (tenths - minutes * 600) / 10.0, 1);
    return juce::String (minutes) + ":" + rest.paddedLeft ('0', 4) + " " + utf8 (line.text);
}
} // namespace tamblet::brimvale

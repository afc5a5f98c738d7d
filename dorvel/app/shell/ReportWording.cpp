/*
 * Turns measured numbers into sentences of the current language. Each function picks a phrasebook
 * key from the case at hand, formats its numbers as text and lets the phrasebook fill them in, so
 * no sentence is built here. The public functions keep no state of their own: the language is read
 * from the shared phrasebook at each call, and a later language change needs a new call.
 */
#include "dorvel/app/shell/ReportWording.h"

#include "core/measure/UnmasteredKind.h"
#include "core/messages/NumberFormat.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/Phrasebook.h"

#include <string_view>

namespace tamblet::dorvel
{
namespace
{
using vantrel::session::formatFixed;

// A gain below 0.05 dB prints as 0.0 at one decimal: the service changes nothing audible.
constexpr double audibleGain = 0.05;

juce::String words (const char* key)
{
    return i18n::Phrasebook::instance().words (key);
}

juce::String wordsWithTwo (const char* key, const std::string& first, const std::string& second)
{
    return i18n::Phrasebook::instance().wordsWith (key, { juce::String::fromUTF8 (first.c_str()),
                                                          juce::String::fromUTF8 (second.c_str()) });
}

// Both ends count: 12 and 14 are within 12 to 14.
bool within (long long value, long long low, long long high) noexcept
{
    return value >= low && value <= high;
}
} // namespace

juce::String wordsWithText (const char* key, const std::string& argument)
{
    return i18n::Phrasebook::instance().wordsWith (key, { juce::String::fromUTF8 (argument.c_str()) });
}

juce::String verdictWords (const Verdict& verdict, const VerdictKeys& keys)
{
    const double gain = verdict.gainDb;
    const std::string gainText = formatFixed (gain, 1);
    // How far the played level stays under the target: a target of -14 and a played level of -16.5
    // give "2.5".
    const std::string shortText = formatFixed (verdict.targetLufs - verdict.playedLufs, 1);

    // The comparisons are written so that a NaN gain plays the track as it is, and takes the
    // turned-up form of a track partly raised by the peaks, as the English report does.
    switch (verdict.upward)
    {
        case Upward::notNeeded:
            // The sign is flipped before formatting, so a gain of -3.2 reaches the turned-down
            // phrase as "3.2". A gain of -0.04 falls through to the as-is phrase.
            if (-gain >= audibleGain)
                return wordsWithText (keys[0], formatFixed (-gain, 1));
            return words (keys[1]);
        case Upward::full:
            return wordsWithText (keys[2], gainText);
        case Upward::partlyByPeaks:
            // With a gain of 0.03 only the shortfall is told, since "0.0" would stand where the
            // raise belongs.
            if (gain < audibleGain)
                return wordsWithText (keys[3], shortText);
            return wordsWithTwo (keys[4], gainText, shortText);
        case Upward::withLimiter:
            return wordsWithText (keys[5], gainText);
        case Upward::never:
            return wordsWithText (keys[6], shortText);
        case Upward::unknown:
            return wordsWithText (keys[7], shortText);
    }
    // Reached only by a value outside the listed cases; the switch has no default.
    return {};
}

// The result is a string literal, so the pointer stays valid and callers can append it to a key
// straight away.
const char* countForm (int language, long long count) noexcept
{
    const std::string_view code = i18n::languageCode (language);
    const long long n = count;
    const long long lastDigit = n % 10, lastTwo = n % 100;
    const bool slavicFew = within (lastDigit, 2, 4) && ! within (lastTwo, 12, 14);

    // 21 is One, 22 is Few, while 11 and 12 are Many.
    if (code == "ru" || code == "uk")
        return lastDigit == 1 && lastTwo != 11 ? "One" : slavicFew ? "Few" : "Many";
    // Unlike in Russian, 21 is Many here: only 1 itself is One.
    if (code == "pl")
        return n == 1 ? "One" : slavicFew ? "Few" : "Many";
    if (code == "cs")
        return n == 1 ? "One" : within (n, 2, 4) ? "Few" : "Many";
    if (code == "fr")
        return n < 2 ? "One" : "Many";
    // The test for 1 comes first, as 1 also lies in the Few range. 0, 19 and 101 are Few; 20 and
    // 100 are Many.
    if (code == "ro")
        return n == 1 ? "One" : n == 0 || within (lastTwo, 1, 19) ? "Few" : "Many";
    return n == 1 ? "One" : "Many";
}

juce::String unmasteredWords (const LoudnessReport& report)
{
    // The kinds are only given with the readings they name; value_or keeps a hand-made report safe.
    switch (unmasteredKind (report))
    {
        case UnmasteredKind::quiet:
            return wordsWithText ("unmasteredQuiet", formatFixed (report.integratedLufs.value_or (0.0), 1));
        case UnmasteredKind::peaksOver:
            return wordsWithText ("unmasteredPeaks", formatFixed (report.truePeakDbtp.value_or (0.0), 1));
        case UnmasteredKind::clipped:
        {
            // The count is used twice: it chooses the key, so 3 runs in Polish take
            // "unmasteredClippedFew", and it fills that phrase as digits.
            const int runs = report.clipRuns;
            const std::string key = std::string ("unmasteredClipped")
                                        .append (countForm (i18n::Phrasebook::instance().language(), runs));
            return wordsWithText (key.c_str(), std::to_string (runs));
        }
        case UnmasteredKind::none:
            break;
    }
    return {};
}
} // namespace tamblet::dorvel

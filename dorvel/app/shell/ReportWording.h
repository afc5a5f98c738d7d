#pragma once

#include "core/measure/LoudnessReport.h"
#include "core/measure/StreamingService.h"

#include <juce_core/juce_core.h>

#include <array>
#include <string>

namespace tamblet::dorvel
{
/** The word keys of what a service does with a track, by case: 0 turned down, 1 played as it
    is, 2 turned up, 3 no room under the peaks, 4 turned up until the peaks stop it, 5 turned up
    with a limiter, 6 never turned up, 7 turning up not measured. */
using VerdictKeys = std::array<const char*, 8>;

/** The reports' keys: "verdictDown", "verdictAsIs", "verdictUp", "verdictNoRoom",
    "verdictPeaksStop", "verdictWithLimiter", "verdictNever", "verdictUnknown". */
inline constexpr VerdictKeys reportVerdictKeys { "verdictDown",      "verdictAsIs",        "verdictUp",
                                                 "verdictNoRoom",    "verdictPeaksStop",   "verdictWithLimiter",
                                                 "verdictNever",     "verdictUnknown" };

/** What the service does with the track, in the current language, through the keys: the gain
    and the shortfall under the target with one decimal. A gain under 0.05 dB either way plays the
    track as it is; partly raised by less than 0.05 dB there is no room under the peaks. Empty for
    an upward treatment outside the six. */
juce::String verdictWords (const Verdict& verdict, const VerdictKeys& keys);

/** The hint for a mix that looks unmastered, in the current language: its loudness when quiet,
    its true peak when the peaks are over, its clip runs counted with the language's plural form
    when clipped; empty when it does not look unmastered. */
juce::String unmasteredWords (const LoudnessReport& report);

/** `Phrasebook::wordsWith` of the key with one UTF-8 argument. */
juce::String wordsWithText (const char* key, const std::string& argument);

/** The suffix of a counted text's key for `count` in the language (the words catalogue's
    index): "One", "Few" or "Many". Russian and Ukrainian: One ends in 1 but not 11, Few ends in 2
    to 4 but not 12 to 14; Polish: One is 1, Few as Russian; Czech: One is 1, Few 2 to 4; French:
    One below 2; Romanian: One is 1, Few 0 or ends in 01 to 19; every other language: One is 1.
    The rest is Many. */
const char* countForm (int language, long long count) noexcept;
} // namespace tamblet::dorvel

/*
 * Turns text keys into finished wording. coreText asks the installed provider first, falls back to
 * the built-in English table when the answer is empty, and then fills the numbered placeholders
 * with the caller's arguments. The provider is one process-wide object that setTextProvider swaps
 * and coreText reads, both without a lock, so it has to be installed before other threads ask for
 * texts. modeLabel picks fixed words by code and goes through coreText only for the manual label.
 */
#include "core/messages/CoreTexts.h"

#include "core/messages/MessageLanguage.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace vantrel::session
{
namespace
{
// Both views point at string literals, so a view handed out by englishText stays valid for the
// whole run.
struct CoreTextRow
{
    std::string_view key;
    std::string_view english;
};

// The placeholders are numbered in the order in which callers pass the arguments, which is not
// always their order in the text ("helpCurveLimiter" names {1} first).
constexpr std::array<CoreTextRow, 43> coreTexts { {
    { "helpCeiling", "Ceiling: {0}" },
    { "helpTarget", "Target: {0}" },
    { "helpLoudnessMode", "Loudness mode: {0}" },
    { "helpPasses", "Passes: {0}" },
    { "helpLargestShift", "Largest section shift: {0} at {1}–{2}" },
    { "helpSectionsCompared", "Sections compared: {0}" },
    { "helpLimiterReduction", "Limiter reduction over active windows: median {0}, p95 {1}" },
    { "helpLimiterActive", "Limiter active in {0} of the windows; {1} of the windows are active" },
    { "helpImpactByBand", "Impact loss by band — low {0}, low-mid {1}, high-mid {2}, high {3}" },
    { "maxModeNote", "Not a number but a promise: as loud as the limiter budget and the damage check allow — about {0} LUFS on a wide mix" },
    { "modeManual", "Manual" },
    { "failCancelled", "cancelled" },
    { "failNoTarget", "No target is named {0}" },
    { "failSessionFlushes", "The worker thread flushes subnormal numbers to zero: the session refuses it" },
    { "failSessionNotCreated", "The mastering session could not be created" },
    { "failSourceNotMeasured", "The source could not be measured" },
    { "failFloatEnvironment", "The worker thread's floating-point environment is not the default: the session refuses it" },
    { "failRefused", "The session refused the command (code {0})" },
    { "failNoSamples", "no samples" },
    { "failCannotWrite", "cannot write {0}" },
    { "failDiskRefused", "the disk refused {0}" },
    { "failCannotRead", "cannot read {0}" },
    { "curveStopReached", "on plan" },
    { "curveStopMissed", "missed" },
    { "curveStopDriveCeiling", "saturation at its ceiling" },
    { "curveStopAtZero", "saturation off" },
    { "curveStopNoLever", "no lever" },
    { "curveStopRenders", "renders spent" },
    { "curveStopNoPush", "no push" },
    { "curveStopFallback", "fallback landing" },
    { "helpCurveLimiter", "Planned from the limiter budget of {1}, {0}. Taken: its P95 over the active windows, its own clipper inside it" },
    { "helpCurveClipper", "Its own clipper alone: {0}" },
    { "helpCurveCut", "Planned from the source's rare peaks, {0}. Taken: the start clipper's cut under the peak it measured" },
    { "helpCurveGlue", "Planned as a share of the limiter budget of {0}. Taken: its P95 through its mix" },
    { "helpCurveSaturation", "Steered so that the limiter takes its plan. Taken: its usual cut" },
    { "helpCurveDrive", "Drive on the knob: {0}" },
    { "helpCurveEnded", "Ended: {0}" },
    { "helpCurveRenders", "Whole renders: {0}; replayed: {1}" },
    { "pumpingCapNote", "limiter cut to {0}" },
    { "helpPumpingMeasured", "Measured: the RMS of the limiter's gain reduction in 1–8 Hz, its swing heard as pumping" },
    { "helpPumpingMode", "{0} pushes the limiter {1}; the pumping predicted at that push: {2}; its cap: {3}" },
    { "helpPumpingCapped", "The push lowered to {0} so that the predicted pumping, {1}, stays under the cap" },
    { "helpPumpingSaturation", "Saturation: λ {0} LU per dB of push; character: {1}" },
} };
} // namespace

std::string_view englishText (std::string_view key) noexcept
{
    for (const CoreTextRow& row : coreTexts)
        if (row.key == key)
            return row.english;
    // An unknown key is no error: coreText then finds no token to fill and returns an empty
    // string.
    return {};
}

std::string coreText (std::string_view key, std::span<const std::string_view> arguments)
{
    std::string text;
    // Tested before the call because calling an empty std::function throws.
    if (const TextProvider& provider = textProvider())
        text = provider (messageLanguage(), key);
    // The fallback works key by key, so a provider may cover only some of the keys and the rest
    // appear in English.
    if (text.empty())
        text = englishText (key);
    // Filling comes after the wording is chosen, so a translation may put its tokens in another
    // order than the English.
    return fillPlaceholders (text, arguments);
}

std::string coreText (std::string_view key, std::initializer_list<std::string_view> arguments)
{
    // The list's backing array lives until the caller's full expression ends, so the span stays
    // valid during this call.
    return coreText (key, std::span<const std::string_view> (arguments.begin(), arguments.size()));
}

TextProvider& textProvider()
{
    // A function-local static is initialised once even when several threads arrive together; that
    // protects its creation, not a later swap.
    static TextProvider provider;
    return provider;
}

void setTextProvider (TextProvider provider)
{
    // The previous provider leaves with `provider` at the end of this call.
    std::swap (textProvider(), provider);
}

std::string modeLabel (std::uint8_t mode)
{
    // The index is the mode code. The blanks at 0 and 9 to 12 mark codes without a word, which
    // take the manual label.
    static constexpr std::array<std::string_view, 17> labels {
        "", "Clean", "Dense", "Extreme", "Nuke", "Clean 2", "Dense 2", "Extreme 2", "Nuke 2",
        "", "", "", "", "Clean", "Dense", "Extreme", "Nuke",
    };
    // The size test must come first: codes 17 to 255 would read past the table.
    if (mode < labels.size() && ! labels[mode].empty())
        return std::string (labels[mode]);
    return coreText ("modeManual");
}

// With "helpCurveLimiter", {0} is found at offset 40 and {1} at 35. Sorting puts {1} first, so the
// output is built left to right although the arguments were searched in the other order.
std::string fillPlaceholders (std::string_view text, std::span<const std::string_view> arguments)
{
    // Tokens are looked for in the text as given, never in what an argument put there. Two tokens
    // never overlap (each ends at its first closing brace), so the chosen ones are filled in one
    // pass in text order.
    struct Fill
    {
        std::size_t at;
        std::size_t length;
        // Not owned: it refers to the caller's argument, which outlives this call.
        std::string_view argument;
    };
    std::vector<Fill> fills;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        // The closing brace belongs to the token, so "{1}" does not match inside "{10}".
        const std::string token = "{" + std::to_string (i) + "}";
        if (const std::size_t at = text.find (token); at != std::string_view::npos)
            fills.push_back ({ at, token.size(), arguments[i] });
    }
    // Different tokens cannot start at the same offset, so the order is unambiguous without a
    // stable sort.
    std::sort (fills.begin(), fills.end(), [] (const Fill& a, const Fill& b) { return a.at < b.at; });

    std::string out;
    std::size_t from = 0;
    for (const Fill& f : fills)
    {
        // The sort keeps f.at at or after `from`; unsorted, this unsigned subtraction could wrap
        // and copy too much.
        out.append (text.substr (from, f.at - from));
        out.append (f.argument);
        from = f.at + f.length;
    }
    // Copies the tail, or the whole text when nothing was filled. `from` is at most the text's
    // size, so substr does not throw.
    out.append (text.substr (from));
    return out;
}
} // namespace vantrel::session

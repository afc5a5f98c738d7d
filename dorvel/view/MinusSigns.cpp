/*
 * Swaps hyphens that act as a sign for the real minus, judging each by the characters around it
 * and leaving all other text as it was.
 */
#include "dorvel/view/MinusSigns.h"

namespace tamblet::dorvel
{
namespace
{
bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

// Latin, Greek, Cyrillic and Latin Extended Additional letters; the multiplication and division
// signs sit inside the Latin-1 range but are not letters.
bool isLetter (juce::juce_wchar c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
        || (c >= 0x00c0 && c <= 0x024f && c != 0x00d7 && c != 0x00f7)
        || (c >= 0x0370 && c <= 0x052f) || (c >= 0x1e00 && c <= 0x1eff);
}
} // namespace

juce::String withMinusSigns (std::string_view text)
{
    const auto in = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    // Copied out because indexing a JUCE string walks it from the start each time.
    juce::Array<juce::juce_wchar> chars;
    for (auto p = in.getCharPointer(); ! p.isEmpty(); ++p)
        chars.add (*p);

    juce::String out;
    for (int i = 0; i < chars.size(); ++i)
    {
        auto c = chars[i];
        if (c == '-')
        {
            // Past the end a 0 stands in, which is neither digit nor point, so a final "-" stays.
            const auto next = i + 1 < chars.size() ? chars[i + 1] : 0;
            const auto after = i + 2 < chars.size() ? chars[i + 2] : 0;
            const bool startsNumber = isDigit (next) || (next == '.' && isDigit (after));
            const bool follows = i > 0 && (isLetter (chars[i - 1]) || isDigit (chars[i - 1]));
            // "-6 dB" and "-.5" change, while "10-20" and "A-4" keep their hyphen; in "--5" only
            // the second one changes.
            if (startsNumber && ! follows)
                c = 0x2212;
        }
        out += juce::String::charToString (c);
    }
    return out;
}
} // namespace tamblet::dorvel

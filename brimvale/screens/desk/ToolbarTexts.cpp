/*
 * Builds the toolbar's strings from numbers and the desk's state, and keeps nothing between calls.
 * `zoomTexts` first picks a precision from the visible seconds, then formats both ends and the
 * sizing strings with it. The mode text depends on how many keys the desk wishes for, and the
 * masters text is counted afresh from the hidden flags.
 */
#include "brimvale/screens/desk/ToolbarTexts.h"

#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/screens/ClockText.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/screens/desk/BlockColumn.h"
#include "dorvel/app/shell/ReportWording.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/Phrasebook.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
const juce::String spanDash = juce::String::fromUTF8 (" \xE2\x80\x93 ");

/** The text with every digit an 8, among the widest digits of most faces. */
juce::String allEights (const juce::String& text)
{
    juce::String eights;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        eights += (*p >= '0' && *p <= '9') ? juce::juce_wchar ('8') : *p;
    return eights;
}

juce::String widest (double length, int decimals)
{
    // The rounded length can need more digits than the length itself: 59.6 s rounds up to 60 s, so
    // the larger of the two is measured.
    const juce::String longest = allEights (clockText (std::max (std::round (length), length), decimals));
    return longest + spanDash + longest;
}

/** The own target's loudness and ceiling for a name that does not use them. */
constexpr double unusedOwnLufs = -14.0;
constexpr double unusedOwnDbtp = -1.0;
} // namespace

ZoomTexts zoomTexts (double length, double from, double to)
{
    // A NaN, infinite or negative length is treated as 0, so the texts are built from a finite
    // number.
    const double seconds = std::isfinite (length) ? std::max (length, 0.0) : 0.0;
    const double span = to - from;
    // The tolerance lets a whole view with a tiny rounding error in its fractions still count as
    // whole. On a 180 s track, 0.25 to 0.5 spans 45 s and gets one decimal, while 0.25 to 0.27
    // spans 3.6 s and gets two.
    const int decimals = span >= 0.999999999 || span * seconds >= 60.0 ? 0 : span * seconds >= 5.0 ? 1 : 2;
    const double end = to >= 1.0 ? std::round (seconds) : to * seconds;

    ZoomTexts texts;
    texts.span = clockText (seconds * from, decimals) + spanDash + clockText (end, decimals);
    texts.sizing = widest (seconds, decimals);
    texts.twoDecimalSizing = widest (seconds, 2);
    texts.zoomed = span < 0.999;
    return texts;
}

std::string modesKey (int language, int count)
{
    // From two on, the modes are counted as every counted text of the shell is.
    return std::string ("modes").append (dorvel::countForm (language, count));
}

juce::String modesText (const Desk& desk)
{
    const auto& book = i18n::Phrasebook::instance();
    const auto keys = desk.wishedKeys();
    if (keys.empty())
        return book.words ("modesNone");
    if (keys.size() == 1)
    {
        const std::string& key = keys.front();
        if (key == "own")
            return targetLabel (key, juce::String::fromUTF8 (MasterRunner::platformName (key).c_str()));
        const std::string name = MasterRunner::targetName (key, desk.warm(), unusedOwnLufs, unusedOwnDbtp);
        return targetTitle (key, juce::String::fromUTF8 (name.c_str()));
    }
    const int n = static_cast<int> (keys.size());
    return book.wordsWith (modesKey (book.language(), n), { juce::String (n) });
}

juce::String mastersShownText (const Desk& desk)
{
    // The original counts as one block on both sides of the slash: with it hidden and one of three
    // masters hidden, the text is "2/4".
    int shown = desk.look().originalHidden ? 0 : 1;
    for (const auto& master : desk.masters())
        if (! master.hidden)
            ++shown;
    return juce::String (shown) + "/" + juce::String (static_cast<int> (desk.masters().size()) + 1);
}
} // namespace tamblet::brimvale

#pragma once

#include "brimvale/desk/Desk.h"

#include <juce_core/juce_core.h>

#include <string>

namespace tamblet::brimvale
{
/** What the zoom pill shows of a view range: the span, the widest span of its precision (its
    digits all 8s), which the content's width follows, the widest at two decimals, and whether
    the view is zoomed in. */
struct ZoomTexts
{
    juce::String span;
    juce::String sizing;
    juce::String twoDecimalSizing;
    bool zoomed = false;
};

/** The zoom texts of a track `length` seconds long (0 without one) viewed from `from` to `to`
    (fractions): whole seconds when the view spans the whole track or a minute or more, one
    decimal from 5 s, else two; the end of a view that reaches the track's end is the length
    rounded to whole seconds. The two times are joined by " – " (an en dash). */
ZoomTexts zoomTexts (double length, double from, double to);

/** The words key of a count of modes (two or more) in the language (the words catalogue's
    index): "modesOne", "modesFew" or "modesMany", by the language's plural rule
    (`dorvel::countForm`). */
std::string modesKey (int language, int count);

/** The modes GO makes, as the master pill names them in the current language: "Modes" for
    none, the target's title for one, else their count. */
juce::String modesText (const Desk& desk);

/** The blocks shown of all blocks, "3/4": the original and every master not hidden, of the
    original and every master. */
juce::String mastersShownText (const Desk& desk);
} // namespace tamblet::brimvale

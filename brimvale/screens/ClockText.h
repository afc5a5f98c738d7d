#pragma once

#include <juce_core/juce_core.h>

namespace tamblet::brimvale
{
/** The desk's time text. Without decimals the whole seconds: m:ss below an hour, h:mm:ss from
    one. With `decimals` (1 to 3) the seconds cut down to that many decimals, as m:ss.d where the
    minutes never roll over into hours (61.5 s at one decimal reads 1:01.5). Negative and
    non-finite times read as 0; a time beyond a trillion seconds reads as that. */
juce::String clockText (double seconds, int decimals = 0);
} // namespace tamblet::brimvale

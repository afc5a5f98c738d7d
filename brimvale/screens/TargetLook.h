#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string_view>

namespace tamblet::brimvale
{
/** The colour a target key is drawn in, the same in every view: the mode and service keys have
    their own, the curve keys of a mode are its colour darkened ("curve4…", 30 % toward black) or
    lightened ("curve…", 40 % toward white), and any other key takes one of twelve colours by a
    hash of its bytes. */
juce::Colour traceColour (std::string_view key);

/** The label a target is shown with in the current language: for "own" the word "Own" and what
    follows "Own" in the display name; for "allStreaming", "club" and "lp" their words, with " Warm"
    when the display name ends in it; any other key's display name as it is. */
juce::String targetLabel (std::string_view key, const juce::String& displayName);

/** The value with one decimal, its sign the minus sign U+2212, so that a value that reads 0.0
    carries none. */
juce::String signedDbText (double value);
} // namespace tamblet::brimvale

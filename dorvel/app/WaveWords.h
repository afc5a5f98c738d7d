#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace tamblet::dorvel
{
/** The words of a wave view method (`WaveView::method`) in the current language: "peaks",
    "envelope", "peaks + RMS", "envelope + RMS" for 0 to 3; empty for any other value. */
juce::String waveMethodWords (int method);

/** The words of a wave view scale (`WaveView::scale`) in the current language: "whole wave",
    "half", then "dB from −12", "−24", "−48", "−60" for 2 to 5; empty for any other value. */
juce::String scaleWords (int scale);

/** The names of the loudness legend's curves in the current language, in order short-term,
    momentary and the maximum ("short-term", "momentary", "max {0}"); the last keeps its
    placeholder for the legend to fill. */
std::array<juce::String, 3> curveWords();
} // namespace tamblet::dorvel

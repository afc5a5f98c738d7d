#pragma once

#include "dorvel/app/WaveView.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tamblet::dorvel
{
/** The wave view kept in the settings file: "waveMethod" (3 when missing or outside 0..3),
    "waveScale" (0 outside 0..5), "waveColour" (0 outside 0..1) and "waveChannels" (0 outside
    0..2). A value that is not a whole integer counts as missing. The curve flags and the two
    numbers are not kept and take their defaults. */
WaveView readWaveView (const juce::PropertiesFile& settings);

/** Stores the view's method, scale, colour and channels under their four keys. Saving the file
    is the caller's. */
void writeWaveView (juce::PropertiesFile& settings, const WaveView& view);
} // namespace tamblet::dorvel

#pragma once

#include "core/measure/Measurer.h"

#include <juce_core/juce_core.h>

namespace tamblet::brimvale
{
/** The words, in the current language, that tell the user why a file could not be measured:
    not found, not audio (naming `formats`, the formats the program reads, as text), outside what
    the meters take, too long, unreadable past a point, or cancelled. Empty for an outcome that
    did not fail or a failure kind it does not know. */
juce::String openErrorWords (const MeasureOutcome& outcome, const juce::String& formats);
} // namespace tamblet::brimvale

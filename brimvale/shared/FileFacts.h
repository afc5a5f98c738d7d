#pragma once

#include <juce_core/juce_core.h>

namespace tamblet::brimvale::files
{
/** What `probe` tells of an audio file without reading its samples. */
struct Facts
{
    /** Hz; 0 when the file cannot be read. */
    double sampleRate = 0.0;
    int channels = 0;
    /** The file's bits per sample; 0 unless the file is WAV, AIFF or FLAC. */
    int bits = 0;
    /** True when the file keeps floating-point samples; false unless it is WAV, AIFF or FLAC. */
    bool isFloat = false;
};

/** The rate, channels and sample kind of a file, opened as measuring opens it (every format this
    build reads, damaged headers checked against the bytes there are, regular files only); all
    zeros when it cannot be opened. */
Facts probe (const juce::File& file);
} // namespace tamblet::brimvale::files

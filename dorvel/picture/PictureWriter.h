#pragma once

#include "dorvel/picture/PictureOutcome.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace tamblet::dorvel
{
class LoudnessPicture;

/** Turns a laid-out picture of a given size in points into the bytes of one picture file. */
class PictureWriter
{
public:
    /** Releases the writer. */
    virtual ~PictureWriter() = default;

    /** Writes `picture` at `width` by `height` points to `out`; true when every byte was written,
        else why not: too large for the memory (before a byte is written), or encoding or the
        stream failed. */
    virtual PictureOutcome write (const LoudnessPicture& picture, std::int32_t width, std::int32_t height,
                                  juce::OutputStream& out) = 0;
};

/** The writer for `outFile`'s extension, compared without case: a PNG writer at `scale` pixels a
    point for "png", an SVG writer (which ignores the scale) for "svg", else none. */
std::unique_ptr<PictureWriter> makePictureWriter (const juce::File& outFile, float scale);
} // namespace tamblet::dorvel

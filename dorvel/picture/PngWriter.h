#pragma once

#include "dorvel/picture/PictureWriter.h"

#include <juce_graphics/juce_graphics.h>

namespace tamblet::dorvel
{
/** The picture rendered at `width` by `height` points and `scale` pixels a point into a new,
    cleared ARGB image by JUCE's software renderer. */
juce::Image renderPicture (const LoudnessPicture& picture, std::int32_t width, std::int32_t height, float scale);

/** Writes a picture as a PNG rendered in memory. */
class PngWriter final : public PictureWriter
{
public:
    /** A writer of `scale` pixels a point. */
    explicit PngWriter (float scale) : scale (scale) {}

    /** Renders the picture and encodes it; false when encoding or the stream fails. */
    bool write (const LoudnessPicture& picture, std::int32_t width, std::int32_t height,
                juce::OutputStream& out) override;

    float scale;
};
} // namespace tamblet::dorvel

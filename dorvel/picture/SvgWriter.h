#pragma once

#include "dorvel/picture/PictureWriter.h"

namespace tamblet::dorvel
{
/** Writes a picture as an SVG document painted through an `SvgContext`; one unit is a point. */
class SvgWriter final : public PictureWriter
{
public:
    /** Paints the picture into an SVG of `width` by `height` and writes its UTF-8 text to `out`
        in one write; notWritten when the stream fails. Its memory grows with what is drawn, not
        with the size, so it is never too large. */
    PictureOutcome write (const LoudnessPicture& picture, std::int32_t width, std::int32_t height,
                          juce::OutputStream& out) override;
};
} // namespace tamblet::dorvel

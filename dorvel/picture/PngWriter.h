#pragma once

#include "dorvel/picture/PictureWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace tamblet::dorvel
{
/** Renders the picture at `width` by `height` points and `scale` pixels a point into `image`, a
    new, cleared ARGB image, by JUCE's software renderer. Before any pixel is asked for, the
    memory drawing takes (`pictureBytesNeeded`) is held against `limit`; then the pixels and the
    painting's allowance are asked of the system without throwing. Either refused gives tooLarge
    and leaves `image` as it was; a size that rounds to no pixels gives notWritten. */
PictureOutcome drawPicture (const LoudnessPicture& picture, std::int32_t width, std::int32_t height, float scale,
                            std::optional<std::uint64_t> limit, juce::Image& image);

/** The picture rendered as `drawPicture` does, within what this computer can give now; an
    invalid image when it could not be drawn. */
juce::Image renderPicture (const LoudnessPicture& picture, std::int32_t width, std::int32_t height, float scale);

/** Writes a picture as a PNG rendered in memory. */
class PngWriter final : public PictureWriter
{
public:
    /** A writer of `scale` pixels a point. */
    explicit PngWriter (float scale) : scale (scale) {}

    /** Renders the picture and encodes it; tooLarge when its memory cannot be had (nothing is
        written then), notWritten when encoding or the stream fails. */
    PictureOutcome write (const LoudnessPicture& picture, std::int32_t width, std::int32_t height,
                          juce::OutputStream& out) override;

    float scale;
    /** The most memory one picture may take; unset, what this computer can give at each picture
        (`memoryAvailable`). */
    std::optional<std::uint64_t> memoryLimit;
};
} // namespace tamblet::dorvel

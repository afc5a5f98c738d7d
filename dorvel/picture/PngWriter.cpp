#include "dorvel/picture/PngWriter.h"

#include "dorvel/picture/LoudnessPicture.h"

namespace tamblet::dorvel
{
juce::Image renderPicture (const LoudnessPicture& picture, std::int32_t width, std::int32_t height, float scale)
{
    // An empty image (a size rounding to zero) has no context to paint into.
    const int pixelsWide = juce::roundToInt (static_cast<float> (width) * scale);
    const int pixelsHigh = juce::roundToInt (static_cast<float> (height) * scale);
    if (pixelsWide <= 0 || pixelsHigh <= 0)
        return {};
    juce::Image image (juce::Image::ARGB, pixelsWide, pixelsHigh, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    picture.paint (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) });
    return image;
}

bool PngWriter::write (const LoudnessPicture& picture, std::int32_t width, std::int32_t height, juce::OutputStream& out)
{
    const auto image = renderPicture (picture, width, height, scale);
    if (! image.isValid())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}
} // namespace tamblet::dorvel

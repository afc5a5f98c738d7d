#include "dorvel/picture/PngWriter.h"

#include "dorvel/picture/LoudnessPicture.h"
#include "dorvel/picture/PictureMemory.h"

#include <cstdlib>

namespace tamblet::dorvel
{
namespace
{
/** Passes every write on and remembers a refused one, which JUCE's PNG encoder does not. */
class RefusalCheck final : public juce::OutputStream
{
public:
    explicit RefusalCheck (juce::OutputStream& t) : target (t) {}

    bool write (const void* data, size_t size) override
    {
        refused = ! target.write (data, size) || refused;
        return ! refused;
    }
    void flush() override { target.flush(); }
    bool setPosition (juce::int64 position) override { return target.setPosition (position); }
    juce::int64 getPosition() override { return target.getPosition(); }

    bool refused = false;

private:
    juce::OutputStream& target;
};

/** Whether the system gives that many bytes now. They are handed straight back: the painting
    asks for them bit by bit, and a refusal then would crash inside the renderer. */
bool canHave (std::uint64_t bytes)
{
    // Through a volatile pointer, so that the compiler cannot drop the pair of calls.
    void* volatile room = std::malloc (static_cast<std::size_t> (bytes));
    const bool given = room != nullptr;
    std::free (room);
    return given;
}
} // namespace

PictureOutcome drawPicture (const LoudnessPicture& picture, std::int32_t width, std::int32_t height, float scale,
                            std::optional<std::uint64_t> limit, juce::Image& image)
{
    // An empty image (a size rounding to zero) has no context to paint into.
    const int pixelsWide = juce::roundToInt (static_cast<float> (width) * scale);
    const int pixelsHigh = juce::roundToInt (static_cast<float> (height) * scale);
    if (pixelsWide <= 0 || pixelsHigh <= 0)
        return PictureOutcome::failed (PictureFailure::notWritten);

    auto tooLarge = PictureOutcome::failed (PictureFailure::tooLarge);
    tooLarge.pixelsWide = pixelsWide;
    tooLarge.pixelsHigh = pixelsHigh;
    tooLarge.bytesNeeded = pictureBytesNeeded (pixelsWide, pixelsHigh);
    if (limit && tooLarge.bytesNeeded > *limit)
    {
        tooLarge.bytesAvailable = limit;
        return tooLarge;
    }

    juce::Image pixels (juce::Image::ARGB, pixelsWide, pixelsHigh, true, juce::SoftwareImageType());
    // A software image whose allocation failed has no pixels rather than throwing, and painting
    // into it writes through a null pointer: it is looked at before a single pixel is painted.
    if (juce::Image::BitmapData (pixels, juce::Image::BitmapData::readOnly).data == nullptr
        || ! canHave (paintingBytes (pixelsHigh)))
        return tooLarge;
    {
        juce::Graphics g (pixels);
        g.addTransform (juce::AffineTransform::scale (scale));
        picture.paint (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) });
    }
    image = pixels;
    return {};
}

juce::Image renderPicture (const LoudnessPicture& picture, std::int32_t width, std::int32_t height, float scale)
{
    juce::Image image;
    drawPicture (picture, width, height, scale, memoryAvailable(), image);
    return image;
}

PictureOutcome PngWriter::write (const LoudnessPicture& picture, std::int32_t width, std::int32_t height,
                                 juce::OutputStream& out)
{
    juce::Image image;
    if (const auto drawn = drawPicture (picture, width, height, scale, memoryLimit ? memoryLimit : memoryAvailable(), image);
        ! drawn)
        return drawn;
    RefusalCheck checked (out);
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, checked) || checked.refused)
        return PictureOutcome::failed (PictureFailure::notWritten);
    return {};
}
} // namespace tamblet::dorvel

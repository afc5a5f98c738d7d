/*
 * Paints the picture into an in-memory SVG context of the requested size, then hands the finished
 * text to the stream.
 */
#include "dorvel/picture/SvgWriter.h"

#include "dorvel/picture/LoudnessPicture.h"
#include "dorvel/picture/SvgContext.h"

namespace tamblet::dorvel
{
PictureOutcome SvgWriter::write (const LoudnessPicture& picture, std::int32_t width, std::int32_t height,
                       juce::OutputStream& out)
{
    SvgContext context (width, height, 1.0f);
    {
        // Scoped so that painting has ended before the text is taken.
        juce::Graphics g (context);
        picture.paint (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) });
    }
    const auto text = context.document();
    if (! out.write (text.data(), text.size()))
        return PictureOutcome::failed (PictureFailure::notWritten);
    return {};
}
} // namespace tamblet::dorvel

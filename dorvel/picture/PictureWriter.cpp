/*
 * Chooses the writer for an output file by its extension; an unknown extension gives null, which
 * callers have to check for.
 */
#include "dorvel/picture/PictureWriter.h"

#include "dorvel/picture/PngWriter.h"
#include "dorvel/picture/SvgWriter.h"

namespace tamblet::dorvel
{
std::unique_ptr<PictureWriter> makePictureWriter (const juce::File& outFile, float scale)
{
    if (outFile.hasFileExtension ("png"))
        return std::make_unique<PngWriter> (scale);
    if (outFile.hasFileExtension ("svg"))
        return std::make_unique<SvgWriter>();
    return nullptr;
}
} // namespace tamblet::dorvel

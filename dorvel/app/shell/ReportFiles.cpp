#include "dorvel/app/shell/ReportFiles.h"

#include "dorvel/i18n/Phrasebook.h"

#include <utility>

namespace tamblet::dorvel
{
namespace
{
constexpr std::size_t streamBufferBytes = 16384;

juce::String cannotWrite (const juce::File& file)
{
    return i18n::Phrasebook::instance().wordsWith ("cannotWrite", { file.getFullPathName() });
}
} // namespace

bool replaceFileWith (const juce::File& file, const void* data, std::size_t size)
{
    // A sibling, so that the final rename stays on one file system and replaces the old file in
    // one step; the temporary file is deleted again whatever happens.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile(), streamBufferBytes);
        if (! out.openedOk())
            return false;
        const bool written = out.write (data, size);
        out.flush();
        if (! written || out.getStatus().failed())
            return false;
    }
    // A short write in the stream's last flush leaves no error behind it: the size on disk tells.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (size))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

FileSaver::Writer textWriter (std::string text)
{
    return [text = std::move (text)] (const juce::File& file) -> juce::String
    {
        if (replaceFileWith (file, text.data(), text.size()))
            return {};
        return cannotWrite (file);
    };
}

FileSaver::Writer pictureWriter (juce::Image image)
{
    return [image = std::move (image)] (const juce::File& file) -> juce::String
    {
        juce::MemoryOutputStream png;
        if (image.isValid() && juce::PNGImageFormat().writeImageToStream (image, png)
            && replaceFileWith (file, png.getData(), png.getDataSize()))
            return {};
        return cannotWrite (file);
    };
}
} // namespace tamblet::dorvel

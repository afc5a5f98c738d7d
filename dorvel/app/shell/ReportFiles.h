#pragma once

#include "dorvel/widgets/FileSaver.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <string>

namespace tamblet::dorvel
{
/** Makes the bytes the file's whole content, or leaves the file as it was: they are written to a
    hidden sibling first, which replaces the file only once every byte is known to be on disk. A
    file that does not exist yet is created the same way. False when anything failed. */
bool replaceFileWith (const juce::File& file, const void* data, std::size_t size);

/** A writer of the UTF-8 text, as it is (no byte-order mark), through `replaceFileWith`; its
    failure is "cannotWrite" filled with the file's full path. */
FileSaver::Writer textWriter (std::string text);

/** A writer of the image as PNG through `replaceFileWith`; its failure, and an empty image, is
    "cannotWrite" filled with the file's full path. */
FileSaver::Writer pictureWriter (juce::Image image);
} // namespace tamblet::dorvel

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace gallery
{
/** Writes what a test drew as "<name>.png" into the build's gallery folder, to be looked at; the
    test goes on whether or not it could be written. */
inline void keep (const juce::Image& image, const std::string& name)
{
    const juce::File folder (BRIMVALE_GALLERY_DIR);
    folder.createDirectory();
    const juce::File file = folder.getChildFile (juce::String (name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace gallery

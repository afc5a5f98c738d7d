#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vantrel::appkit::chrome
{
/** The kit's typeface, compiled into the program: made from its font file on first use (safely
    from any thread) and shared until JUCE shuts down; null when the file could not be made into
    a typeface. */
juce::Typeface::Ptr kitTypeface();

/** The brand font of `height` px: the kit's typeface, or JUCE's default font in bold without it. */
juce::Font brandFont (float height);

/** The compiled-in font file's bytes (followed by one zero byte) and its length. */
extern const unsigned char kitFontFile[];
extern const std::size_t kitFontFileSize;
} // namespace vantrel::appkit::chrome

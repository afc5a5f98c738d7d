#pragma once

#include <cstddef>

namespace tamblet::dorvel
{
/** The application's font hook: makes the Inter typeface compiled into the program (its Regular
    and Bold cuts) the default sans-serif typeface of JUCE's default look and feel and the
    typeface of every `uiFont`, with a tracking of 0.015. Each cut is made at most once per
    process (safely from any thread); later calls change nothing more. When the regular cut
    cannot be made, JUCE's own default typeface and a tracking of 0 stay. Message thread, before
    the first window. */
void loadUiFonts();

/** The same from the bytes of two font files, making new typefaces at each call: returns whether
    the regular one was made and put in use; when it was not, nothing changes. */
bool loadUiFontsFrom (const void* regular, std::size_t regularSize, const void* bold, std::size_t boldSize);

/** The embedded font files' bytes (each followed by one zero byte) and their lengths. */
extern const unsigned char interRegular[];
extern const std::size_t interRegularSize;
extern const unsigned char interBold[];
extern const std::size_t interBoldSize;
} // namespace tamblet::dorvel

#include "dorvel/widgets/EmbeddedFonts.h"

#include "dorvel/view/UiFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::dorvel
{
namespace
{
/** Puts the typefaces in use: `uiFont`'s, and the regular one for every font JUCE draws in its
    default sans-serif typeface. */
bool install (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold)
{
    if (regular == nullptr)
        return false;
    // The typefaces draw what Inter lacks (the log's sharp and flat signs) in DejaVu Sans, for
    // JUCE's own texts as well as uiFont's.
    regular = withFallback (regular, fallbackTypeface (false));
    bold = withFallback (bold, fallbackTypeface (true));
    if (! useUiTypefaces (regular, std::move (bold)))
        return false;
    // The typeface itself, not its name: on Linux JUCE 7 resolves a default sans-serif name only
    // among the installed fonts, which the embedded cuts are not part of.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (regular);
    return true;
}
} // namespace

void loadUiFonts()
{
    // A function static: the cuts are made once, by one thread, and then kept by uiFont and the
    // look and feel.
    static const bool installed = loadUiFontsFrom (interRegular, interRegularSize, interBold, interBoldSize);
    (void) installed;
}

bool loadUiFontsFrom (const void* regular, std::size_t regularSize, const void* bold, std::size_t boldSize)
{
    return install (typefaceFromFontFile (regular, regularSize), typefaceFromFontFile (bold, boldSize));
}
} // namespace tamblet::dorvel

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::appkit::chrome
{
/** The maker's logo, compiled into the program as an SVG document of three tones (white, 0xff999999
    and 0xff444444): parsed once, on first use, and kept until JUCE shuts down; null when it cannot
    be parsed. Any thread; draw it on the message thread. */
const juce::Drawable* makerLogo();

/** The logo in `tint`: white gives the logo itself; any other colour a copy in which the white,
    the 0xff999999 and the 0xff444444 parts take the tint with its red, green and blue times 1.0,
    0.8 and 0.45 respectively, keeping the tint's alpha. Each tint is made once and kept; null when
    there is no logo. */
const juce::Drawable* tintedLogo (juce::Colour tint);

/** The compiled-in SVG document's bytes (followed by one zero byte) and its length. */
extern const unsigned char makerLogoSvg[];
extern const std::size_t makerLogoSvgSize;
} // namespace vantrel::appkit::chrome

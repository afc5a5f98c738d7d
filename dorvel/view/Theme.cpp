/*
 * Defines the constants that the drawing code shares: colours, one text height and a few strings.
 * Each colour is written as 0xAARRGGBB, so the first byte is its opacity: ff is opaque, while 80
 * is 128/255, about half. Including the header matters here, because its extern declarations give
 * these const objects external linkage. The strings are built at run time during static
 * initialisation, so a static object in another source file must not read them from its own
 * constructor.
 */
#include "dorvel/view/Theme.h"

namespace tamblet::dorvel
{
const juce::Colour backgroundColour { 0xff090613u };
const juce::Colour surfaceColour { 0xff0c081au };
const juce::Colour raisedColour { 0xff110b24u };
const juce::Colour borderColour { 0xff25174cu };
const juce::Colour tipFillColour { 0xcc0c081au };
const juce::Colour textColour { 0xffe7edf5u };
const juce::Colour mutedColour { 0xff9aa7b5u };
const juce::Colour accentColour { 0xff9778ffu };
const juce::Colour pillFillColour { 0xff181130u };
const juce::Colour softRedColour { 0xffff9a9au };
const juce::Colour shortTermColour { 0xff7be29au };
const juce::Colour momentaryColour { 0x8096b4ebu };
const juce::Colour tracePinkColour { 0xffd656a8u };
const juce::Colour tracePurpleColour { 0xff8a5ce2u };
const juce::Colour traceGreenColour { 0xff56bc70u };
const juce::Colour traceTealColour { 0xff2cbab2u };
const juce::Colour cleanColour { 0xff7be29au };
const juce::Colour denseColour { 0xffffd75eu };
const juce::Colour extremeColour { 0xfff59a4au };
const juce::Colour nukeColour { 0xffef5a6fu };
const juce::Colour curveFillColour { 0x29f0aa32u };
const juce::Colour targetLineColour { 0x6bffffffu };
const juce::Colour peakMarkColour { 0xccff3030u };
const juce::Colour peakFillColour { 0xb3ff3030u };
const juce::Colour gridLineColour { 0x2effffffu };
const juce::Colour gridLabelColour { 0x80ffffffu };
const juce::Colour highlightPeachColour { 0xffffc28au };
const juce::Colour highlightLavenderColour { 0xffc9b8ffu };

const juce::Colour dangerColour { 0xffef5a6fu };
const juce::Colour laneBlueColour { 0xd95aaaf7u };
const juce::Colour laneRedColour { 0xe6ff3030u };
const juce::Colour deltaBlueColour { 0xff8fc3f9u };
const juce::Colour deltaRedColour { 0xffff8a8au };
const juce::Colour waveOneColour { 0xff8f9cffu };
const juce::Colour kitLavenderColour { 0xffac93ffu };
const juce::Colour kitOrangeColour { 0xffff8a3du };
const juce::Colour markRingColour { 0xff9778ffu };
const juce::Colour markInnerRingColour { 0xffb9a6ffu };

// fitLine shrinks only fonts taller than this, so an 11-pixel label that is too wide is shortened
// at its own size.
const float smallerTextHeight = 12.0f;

// These bytes need fromUTF8, since a plain juce::String literal is taken as ASCII.
const juce::String minusSign = juce::String::fromUTF8 ("\xE2\x88\x92");
const juce::String goWord ("GO");
// The blank after \xB7 also ends the escape; a hex digit there would be read as part of it.
const juce::String dotSeparator = juce::String::fromUTF8 (" \xC2\xB7 ");
const juce::String wideDotSeparator = juce::String::fromUTF8 ("  \xC2\xB7  ");
} // namespace tamblet::dorvel

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamblet::dorvel
{
// The colours every surface, text and trace of the desktop program is drawn with. Colours of the
// same value are separate constants: each names one role and may change alone.

/** Window background, menu bar, the dialog's scrim, block and lane backgrounds. */
extern const juce::Colour backgroundColour;
/** The drop zone, plot backgrounds and label plates, desk panel fills. */
extern const juce::Colour surfaceColour;
/** The dialog's box, the application content, raised desk panels. */
extern const juce::Colour raisedColour;
/** Tooltip outlines, panel borders and separators. */
extern const juce::Colour borderColour;
/** Tooltip backgrounds, the blocks' and channel labels' plates. */
extern const juce::Colour tipFillColour;
/** Normal text. */
extern const juce::Colour textColour;
/** Secondary text, disabled controls, legend labels, the fallback trace colour. */
extern const juce::Colour mutedColour;
/** The product accent: the drop zone's outline, the dialog's outline and positive buttons, desk highlights. */
extern const juce::Colour accentColour;
/** An unlit pill's fill. */
extern const juce::Colour pillFillColour;
/** The confirm button of a plain or dangerous question. */
extern const juce::Colour softRedColour;
/** The short-term loudness curve and trace type 0. */
extern const juce::Colour shortTermColour;
/** The momentary loudness curve and trace type 1. */
extern const juce::Colour momentaryColour;
/** Trace type 2. */
extern const juce::Colour tracePinkColour;
/** Trace type 3. */
extern const juce::Colour tracePurpleColour;
/** Trace type 4. */
extern const juce::Colour traceGreenColour;
/** Trace type 5. */
extern const juce::Colour traceTealColour;
/** Loudness mode Clean. */
extern const juce::Colour cleanColour;
/** Loudness mode Dense. */
extern const juce::Colour denseColour;
/** Loudness mode Extreme. */
extern const juce::Colour extremeColour;
/** Loudness mode Nuke. */
extern const juce::Colour nukeColour;
/** The area under a loudness curve. */
extern const juce::Colour curveFillColour;
/** The target-loudness line. */
extern const juce::Colour targetLineColour;
/** True-peak marks and their labels. */
extern const juce::Colour peakMarkColour;
/** True-peak markers. */
extern const juce::Colour peakFillColour;
/** Grid lines. */
extern const juce::Colour gridLineColour;
/** Grid and channel labels. */
extern const juce::Colour gridLabelColour;
/** One of a desk drawing's two alternative colours. */
extern const juce::Colour highlightPeachColour;
/** The other of them. */
extern const juce::Colour highlightLavenderColour;

// Colours of one reader each.
/** The confirm dialog once a dangerous confirmation is armed. */
extern const juce::Colour dangerColour;
/** A lane drawing of the desk. */
extern const juce::Colour laneBlueColour;
/** The same lane drawing. */
extern const juce::Colour laneRedColour;
/** The loudness-difference statistics. */
extern const juce::Colour deltaBlueColour;
/** The same statistics. */
extern const juce::Colour deltaRedColour;
/** The waveform in the one-colour mode. */
extern const juce::Colour waveOneColour;
/** The version badge and the product header. */
extern const juce::Colour kitLavenderColour;
/** The version panel, the product header, the round mark's centre dot. */
extern const juce::Colour kitOrangeColour;
/** The round mark's outer ring. */
extern const juce::Colour markRingColour;
/** The round mark's inner ring. */
extern const juce::Colour markInnerRingColour;

/** The smaller text size, in pixels: a label too wide for its box at its own size is drawn at
    this size before it is shortened. */
extern const float smallerTextHeight;

/** U+2212, the minus sign of numbers (not the hyphen). */
extern const juce::String minusSign;
/** The master pill's start word. */
extern const juce::String goWord;
/** A blank, U+00B7 and a blank. */
extern const juce::String dotSeparator;
/** Two blanks, U+00B7 and two blanks. */
extern const juce::String wideDotSeparator;
} // namespace tamblet::dorvel

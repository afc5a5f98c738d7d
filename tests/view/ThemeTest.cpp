/*
 * Pins the theme's shared colours and strings to exact values, so that a changed shade or
 * character fails a test instead of passing unnoticed in the picture. The tables hold pointers to
 * the constants, which lets one test check identity as well as value.
 */
#include "dorvel/view/Theme.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tamblet::dorvel;

// Every colour has its value, and colours of one value are still constants of their own.
TEST (Theme, EveryColourHasItsValueAndItsOwnConstant)
{
    struct Row
    {
        // An address rather than a copy, because the test also asks whether two names share one
        // object.
        const juce::Colour* colour;
        // Alpha comes first: 0x80 in `momentaryColour` is 128 of 255, about half opaque.
        juce::uint32 argb;
        const char* name;
    };
    const Row rows[] {
        { &backgroundColour, 0xff090613u, "backgroundColour" },
        { &surfaceColour, 0xff0c081au, "surfaceColour" },
        { &raisedColour, 0xff110b24u, "raisedColour" },
        { &borderColour, 0xff25174cu, "borderColour" },
        { &tipFillColour, 0xcc0c081au, "tipFillColour" },
        { &textColour, 0xffe7edf5u, "textColour" },
        { &mutedColour, 0xff9aa7b5u, "mutedColour" },
        { &accentColour, 0xff9778ffu, "accentColour" },
        { &pillFillColour, 0xff181130u, "pillFillColour" },
        { &softRedColour, 0xffff9a9au, "softRedColour" },
        { &shortTermColour, 0xff7be29au, "shortTermColour" },
        { &momentaryColour, 0x8096b4ebu, "momentaryColour" },
        { &tracePinkColour, 0xffd656a8u, "tracePinkColour" },
        { &tracePurpleColour, 0xff8a5ce2u, "tracePurpleColour" },
        { &traceGreenColour, 0xff56bc70u, "traceGreenColour" },
        { &traceTealColour, 0xff2cbab2u, "traceTealColour" },
        { &cleanColour, 0xff7be29au, "cleanColour" },
        { &denseColour, 0xffffd75eu, "denseColour" },
        { &extremeColour, 0xfff59a4au, "extremeColour" },
        { &nukeColour, 0xffef5a6fu, "nukeColour" },
        { &curveFillColour, 0x29f0aa32u, "curveFillColour" },
        { &targetLineColour, 0x6bffffffu, "targetLineColour" },
        { &peakMarkColour, 0xccff3030u, "peakMarkColour" },
        { &peakFillColour, 0xb3ff3030u, "peakFillColour" },
        { &gridLineColour, 0x2effffffu, "gridLineColour" },
        { &gridLabelColour, 0x80ffffffu, "gridLabelColour" },
        { &highlightPeachColour, 0xffffc28au, "highlightPeachColour" },
        { &highlightLavenderColour, 0xffc9b8ffu, "highlightLavenderColour" },
        { &dangerColour, 0xffef5a6fu, "dangerColour" },
        { &laneBlueColour, 0xd95aaaf7u, "laneBlueColour" },
        { &laneRedColour, 0xe6ff3030u, "laneRedColour" },
        { &deltaBlueColour, 0xff8fc3f9u, "deltaBlueColour" },
        { &deltaRedColour, 0xffff8a8au, "deltaRedColour" },
        { &waveOneColour, 0xff8f9cffu, "waveOneColour" },
        { &kitLavenderColour, 0xffac93ffu, "kitLavenderColour" },
        { &kitOrangeColour, 0xffff8a3du, "kitOrangeColour" },
        { &markRingColour, 0xff9778ffu, "markRingColour" },
        { &markInnerRingColour, 0xffb9a6ffu, "markInnerRingColour" },
    };
    // Ordered by address, not by colour: `shortTermColour` and `cleanColour` have the same value
    // but count as two. If one name became a reference to another, or a row were listed twice, the
    // set would end up smaller than the table.
    std::set<const juce::Colour*> constants;
    for (const Row& row : rows)
    {
        EXPECT_EQ (row.colour->getARGB(), row.argb) << row.name;
        constants.insert (row.colour);
    }
    EXPECT_EQ (constants.size(), std::size (rows));
}

// The separators hold the middle dot and the minus sign is U+2212, in UTF-8.
TEST (Theme, TheStringsHoldTheirTypographicCharacters)
{
    struct Row
    {
        const juce::String* text;
        std::string utf8;
    };
    // toStdString gives UTF-8, so bytes are compared: the middle dot is the two bytes C2 B7, and
    // the separators differ only in having one or two spaces on either side. The space after the
    // last escape also ends it, since a hexadecimal escape takes in hex digits that follow.
    for (const Row& row : { Row { &minusSign, "\xE2\x88\x92" }, Row { &goWord, "GO" }, Row { &dotSeparator, " \xC2\xB7 " },
                            Row { &wideDotSeparator, "  \xC2\xB7  " } })
        EXPECT_EQ (row.text->toStdString(), row.utf8);
}

/*
 * Paints into an SvgContext, directly or through juce::Graphics, and compares the document it
 * returns with the exact SVG expected. The context takes drawing calls, applies the current
 * transform, clip and fill, and gathers neighbouring shapes of equal style into one path element;
 * document() then puts the definitions ahead of the elements. Because most tests compare whole
 * strings, attribute order, number format and line breaks are all part of what is fixed here. The
 * last tests parse the result as XML instead, since glyph outlines depend on the fonts installed.
 */
#include "dorvel/picture/SvgContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using tamblet::dorvel::SvgContext;
using tamblet::dorvel::svgNumber;

namespace
{
// The opening tag for a context of 100 by 50 at scale 1. Tests that compare against it must
// construct their context with that size.
const std::string start =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\" viewBox=\"0 0 100 50\">\n";

// Counts overlapping matches too, since each search resumes one character after the last hit: "aa"
// is found twice in "aaa".
int count (const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++n;
    return n;
}

// The string holds the characters XML would need escaped, so any of it leaking into the document
// as text would show. It may be called on a context that already has drawings, which stay in the
// returned document.
std::string paintedText (SvgContext& context)
{
    juce::Graphics g (context);
    g.setColour (juce::Colours::navy);
    g.setFont (juce::Font (14.0f));
    g.drawText ("<a & \"b\" 'c'>", juce::Rectangle<int> (0, 0, 100, 20), juce::Justification::left);
    return context.document();
}
} // namespace

TEST (SvgContext, EmptyDocumentIsTheRootAlone)
{
    SvgContext context (100, 50, 1.0f);
    EXPECT_EQ (context.document(), start + "</svg>\n");
}

TEST (SvgContext, NumbersDropTrailingZerosAndMinusZero)
{
    // Two decimals are kept, rounded: 1.006 gives 1.01, and -0.004 rounds to a negative zero that
    // must lose its sign. Only zeros after a decimal point may be trimmed, or 100 would shrink to
    // 1.
    const struct { float value; const char* text; } cases[] = {
        { 2.0f, "2" }, { 1.5f, "1.5" }, { 0.25f, "0.25" }, { -0.004f, "0" },
        { 100.0f, "100" }, { -1.25f, "-1.25" }, { 1.006f, "1.01" }, { 0.0f, "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (svgNumber (c.value), c.text) << c.value;
    // Cut off at the buffer's end, a huge number keeps its integer digits.
    EXPECT_EQ (svgNumber (1.0e30f).size(), 31u);
}

TEST (SvgContext, MergesConsecutiveEqualFills)
{
    SvgContext context (100, 50, 1.0f);
    {
        juce::Graphics g (context);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 10, 10);
        // An integer and a float rectangle must give the same kind of path data, so the second
        // fill joins the first as another subpath instead of starting a new element.
        g.fillRect (juce::Rectangle<float> (20.0f, 0.0f, 10.0f, 10.0f));
    }
    EXPECT_EQ (context.document(),
               start + "<path d=\"M0 0h10v10h-10ZM20 0h10v10h-10Z\" fill=\"#ff0000\"/>\n</svg>\n");
}

TEST (SvgContext, WritesOpacityApartFromColour)
{
    // The alpha 0x80 is 128 / 255 = 0.502, written as 0.5. Full opacity leaves the attribute out,
    // and a fully transparent fill writes no element.
    const struct { juce::uint8 alpha; const char* element; } cases[] = {
        { 0x80, "<path d=\"M0 0h1v1h-1Z\" fill=\"#00ff00\" fill-opacity=\"0.5\"/>\n" },
        { 0xff, "<path d=\"M0 0h1v1h-1Z\" fill=\"#00ff00\"/>\n" },
        { 0x00, "" },
    };
    for (const auto& c : cases)
    {
        SvgContext context (100, 50, 1.0f);
        {
            juce::Graphics g (context);
            g.setColour (juce::Colour (0, 255, 0).withAlpha (c.alpha));
            g.fillRect (0, 0, 1, 1);
        }
        EXPECT_EQ (context.document(), start + c.element + "</svg>\n") << int (c.alpha);
    }
}

TEST (SvgContext, SharesClipDefinitionsAndOmitsThemInside)
{
    SvgContext context (100, 50, 1.0f);
    {
        juce::Graphics g (context);
        g.setColour (juce::Colours::red);
        g.reduceClipRegion (0, 0, 15, 15);
        // This rectangle and the next cross the clip's edge at 15, so they share c1 and merge,
        // keeping their unclipped coordinates. The one at 1,1 lies wholly inside and needs no
        // clip-path, which gives it a different style and so its own element.
        g.fillRect (10, 10, 10, 10);
        g.fillRect (5, 5, 20, 2);
        g.fillRect (1, 1, 2, 2);
        g.fillRect (30, 30, 5, 5); // wholly clipped away
    }
    EXPECT_EQ (context.document(),
               start + "<defs>\n<clipPath id=\"c1\"><rect x=\"0\" y=\"0\" width=\"15\" height=\"15\"/></clipPath>\n"
                       "</defs>\n"
                       "<path d=\"M10 10h10v10h-10ZM5 5h20v2h-20Z\" fill=\"#ff0000\" clip-path=\"url(#c1)\"/>\n"
                       "<path d=\"M1 1h2v2h-2Z\" fill=\"#ff0000\"/>\n</svg>\n");
}

TEST (SvgContext, EvenOddFillStandsAlone)
{
    SvgContext context (100, 50, 1.0f);
    {
        juce::Graphics g (context);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 1, 1);
        juce::Path triangle;
        triangle.startNewSubPath (0.0f, 0.0f);
        triangle.lineTo (10.0f, 0.0f);
        triangle.lineTo (10.0f, 5.0f);
        triangle.closeSubPath();
        // The fill rule applies to a whole path element, so merging this triangle with its
        // neighbours would change how they fill. The last rectangle must not join the first one
        // either, though their styles match, because that would move it beneath the triangle.
        triangle.setUsingNonZeroWinding (false);
        g.fillPath (triangle);
        g.fillRect (2, 0, 1, 1);
    }
    EXPECT_EQ (context.document(), start + "<path d=\"M0 0h1v1h-1Z\" fill=\"#ff0000\"/>\n"
                                           "<path d=\"M0 0L10 0L10 5Z\" fill=\"#ff0000\" fill-rule=\"evenodd\"/>\n"
                                           "<path d=\"M2 0h1v1h-1Z\" fill=\"#ff0000\"/>\n</svg>\n");
}

TEST (SvgContext, RestoreKeepsTheLastStateAndLayerStates)
{
    SvgContext context (100, 50, 1.0f);
    context.restoreState();
    context.endTransparencyLayer();
    context.beginTransparencyLayer (0.25f);
    // The translation belongs to the layer's state, so the fill inside lands at x = 5. After the
    // layer ends, the earlier state returns and the same rectangle lands at x = 0.
    context.addTransform (juce::AffineTransform::translation (5.0f, 0.0f));
    context.saveState();
    context.restoreState();
    context.restoreState(); // must not end the layer's state
    context.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));
    context.endTransparencyLayer();
    context.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ (context.document(), start + "</g>\n<g opacity=\"0.25\">\n<path d=\"M5 0h1v1h-1Z\" fill=\"#000000\"/>\n"
                                           "</g>\n<path d=\"M0 0h1v1h-1Z\" fill=\"#000000\"/>\n</svg>\n");
}

TEST (SvgContext, RotationIsAppliedToTheDataNotWritten)
{
    SvgContext context (100, 50, 1.0f);
    // A quarter turn sends (x, y) to (-y, x), so the rectangle's corner (10, 5) becomes (-5, 10),
    // the "L-5 10" looked for below. Its sides no longer run as the h and v shorthand assumes,
    // hence the check that "h10" is absent.
    context.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi));
    context.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 5.0f));
    juce::Path line;
    line.startNewSubPath (0.0f, 0.0f);
    line.lineTo (10.0f, 0.0f);
    context.setFill (juce::Colours::blue);
    // Under this rotation the line is written as a filled outline, so no stroke attribute appears.
    // Blue differs from the default black, which keeps the two shapes in separate paths.
    context.strokePath (line, juce::PathStrokeType (2.0f), {});
    const auto text = context.document();
    EXPECT_EQ (count (text, "transform"), 0);
    EXPECT_EQ (count (text, "stroke"), 0);
    EXPECT_EQ (count (text, "<path"), 2);
    EXPECT_NE (text.find ("L-5 10"), std::string::npos) << text;
    EXPECT_EQ (text.find ("h10"), std::string::npos) << text;
}

TEST (SvgContext, StrokesUnderUniformScaleStayStrokes)
{
    SvgContext context (100, 50, 1.0f);
    context.addTransform (juce::AffineTransform::scale (2.0f));
    context.setFill (juce::Colours::blue.withAlpha (0.5f));
    juce::Path line;
    line.startNewSubPath (0.0f, 1.0f);
    line.lineTo (10.0f, 1.0f);
    const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::square);
    context.strokePath (line, stroke, {});
    // The stroke's own transform applies before the context's: y = 1 moves to 6, then doubles to
    // 12. The other order would give 7. The width scales as well, 1.5 to 3, and equal stroke
    // styles merge just as fills do.
    context.strokePath (line, stroke, juce::AffineTransform::translation (0.0f, 5.0f));
    EXPECT_EQ (context.document(),
               start + "<path d=\"M0 2L20 2M0 12L20 12\" fill=\"none\" stroke=\"#0000ff\" stroke-opacity=\"0.5\" "
                       "stroke-width=\"3\" stroke-linejoin=\"round\" stroke-linecap=\"square\"/>\n</svg>\n");
}

TEST (SvgContext, EveryGradientFillDefinesItsOwnGradient)
{
    SvgContext context (100, 50, 1.0f);
    {
        juce::Graphics g (context);
        // Gradient fills neither merge nor share a definition, even when identical: each gets the
        // next id. Stops state their opacity even at 1, unlike plain colours.
        const juce::ColourGradient gradient (juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 10.0f, 0.0f, false);
        g.setGradientFill (gradient);
        g.fillRect (0, 0, 10, 10);
        g.fillRect (0, 0, 10, 10);
    }
    const std::string stops = "<stop offset=\"0\" stop-color=\"#ff0000\" stop-opacity=\"1\"/>"
                              "<stop offset=\"1\" stop-color=\"#0000ff\" stop-opacity=\"1\"/>";
    EXPECT_EQ (context.document(),
               start + "<defs>\n"
                       "<linearGradient id=\"g1\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\">"
                       + stops + "</linearGradient>\n"
                       "<linearGradient id=\"g2\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\">"
                       + stops + "</linearGradient>\n</defs>\n"
                       "<path d=\"M0 0h10v10h-10Z\" fill=\"url(#g1)\"/>\n"
                       "<path d=\"M0 0h10v10h-10Z\" fill=\"url(#g2)\"/>\n</svg>\n");
}

TEST (SvgContext, EmbedsImagesAsPngData)
{
    SvgContext context (100, 50, 1.0f);
    juce::Image image (juce::Image::ARGB, 2, 3, true);
    // The marked pixel is in the last column and row, so a flipped or cropped image would fail the
    // check after decoding. PNG is lossless, which lets the colour be compared exactly.
    image.setPixelAt (1, 2, juce::Colours::red);
    {
        juce::Graphics g (context);
        g.setOpacity (0.5f);
        g.drawImageAt (image, 4, 5);
    }
    const auto text = context.document();
    const std::string head = start + "<image width=\"2\" height=\"3\" transform=\"matrix(1 0 0 1 4 5)\" opacity=\"0.5\" "
                                     "href=\"data:image/png;base64,";
    ASSERT_EQ (text.compare (0, head.size(), head), 0) << text;
    // Base64 has no quote character, so the first one after the head ends the data.
    const auto end = text.find ('"', head.size());
    ASSERT_NE (end, std::string::npos);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (png, text.substr (head.size(), end - head.size())));
    const auto decoded = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 2);
    EXPECT_EQ (decoded.getHeight(), 3);
    EXPECT_EQ (decoded.getPixelAt (1, 2).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ (text.substr (end), "\"/>\n</svg>\n");
}

TEST (SvgContext, TextBecomesOutlinesInWellFormedXml)
{
    SvgContext context (100, 50, 1.0f);
    const auto text = paintedText (context);
    EXPECT_EQ (count (text, "<text"), 0);
    EXPECT_EQ (count (text, "&"), 0);
    EXPECT_EQ (count (text, "'"), 0);
    // Without a typeface there are no outlines to expect. With one, all the glyphs must merge into
    // a single navy path.
    if (juce::Font (14.0f).getTypefacePtr() != nullptr)
    {
        EXPECT_EQ (count (text, "fill=\"#000080\""), 1) << text;
    }

    const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (text.c_str()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("svg"));
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 100 50");
}

TEST (SvgContext, WholeDocumentParsesWithPython)
{
    // Python is an optional second parser, so a machine without it skips the test rather than
    // failing it.
    if (std::system ("python3 -c pass > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    SvgContext context (100, 50, 1.0f);
    {
        juce::Graphics g (context);
        g.setGradientFill (juce::ColourGradient (juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 9.0f, 9.0f, true));
        g.reduceClipRegion (0, 0, 40, 40);
        // The ellipse spans 30 to 50 and crosses the clip at 40, so the document holds a clip
        // definition as well as a radial gradient.
        g.fillEllipse (30.0f, 30.0f, 20.0f, 20.0f);
        g.drawImageAt (juce::Image (juce::Image::RGB, 1, 1, true), 0, 0);
    }
    const auto text = paintedText (context);
    const auto file = juce::File::createTempFile (".svg");
    {
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
        out << text;
    }
    const auto command = "python3 -c \"import sys, xml.etree.ElementTree as t; r = t.parse(sys.argv[1]).getroot(); "
                         "sys.exit(0 if r.tag == '{http://www.w3.org/2000/svg}svg' else 1)\" '"
                         + file.getFullPathName().toStdString() + "'";
    // An expectation rather than an assertion, so the temporary file is deleted even when parsing
    // fails.
    EXPECT_EQ (std::system (command.c_str()), 0) << text;
    file.deleteFile();
}

/*
 * Draws a picture through SvgWriter into memory, checks the root tag, the ending and one fill
 * colour as text, then parses the whole as XML. A second write goes to a stream that refuses
 * everything, and the writer must report that failure through its result.
 */
#include "dorvel/picture/LoudnessPicture.h"
#include "dorvel/picture/SvgWriter.h"

#include <gtest/gtest.h>

using namespace tamblet;
using namespace tamblet::dorvel;

namespace
{
/** A stream that takes nothing, as a full disk would. */
struct RefusingStream final : juce::OutputStream
{
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return 0; }
    bool write (const void*, size_t) override { return false; }
};
} // namespace

TEST (SvgWriter, WritesTheSizeInPointsAndParses)
{
    Measured measured;
    measured.path = "/music/silence.wav";
    const LoudnessPicture picture (measured, nullptr, "Pellory Brimvale");

    juce::MemoryOutputStream out;
    ASSERT_TRUE (SvgWriter().write (picture, 1600, 640, out));
    // The size asked for appears unscaled in width, height and viewBox alike, so one user unit
    // equals one point.
    const auto text = out.toString();
    EXPECT_TRUE (text.startsWith ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1600\" height=\"640\" "
                                  "viewBox=\"0 0 1600 640\">\n"));
    EXPECT_TRUE (text.endsWith ("</svg>\n"));
    EXPECT_TRUE (text.contains ("fill=\"#090613\""));
    const auto xml = juce::XmlDocument::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 1600 640");

    RefusingStream refusing;
    EXPECT_FALSE (SvgWriter().write (picture, 1600, 640, refusing));
}

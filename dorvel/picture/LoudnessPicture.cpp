/*
 * Draws a measured file as a picture: a title row, a row of readings with the service's verdict,
 * and the loudness plot below. The constructor finds the verdict that belongs to the chosen
 * service; paint divides the area and passes the two upper rows to paintSummary. There the
 * verdict's words and colour come from two separate functions over the same Verdict, and the
 * readings get whatever width the verdict leaves.
 */
#include "dorvel/picture/LoudnessPicture.h"
#include "dorvel/view/Theme.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/view/MinusSigns.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tamblet::dorvel
{
using vantrel::session::formatFixed;
using vantrel::session::formatReading;

namespace
{
// Indexed by verdictTone, so the order must follow its results 0, 1 and 2.
constexpr std::array<juce::uint32, 3> toneColours { 0xff7be29a, 0xfff5c57a, 0xff9ec1ef };

void drawLeft (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, bool ellipsis)
{
    g.drawText (text, box, juce::Justification::centredLeft, ellipsis);
}
} // namespace

// Compares the printed texts rather than the numbers, so the wording agrees with what the reader
// sees. x must not be negative, as the sign of deltaDb is dropped.
bool sameAtOneDecimal (const Verdict& verdict, double x)
{
    return formatFixed (std::fabs (verdict.deltaDb), 1) == formatFixed (x, 1);
}

// The order of the tests matters: a cut is reported first, then a shortfall against the target,
// and only then a plain rise. The limit 0.05 is half of the last printed decimal. The amount is
// left out when it prints the same as deltaDb: a gain of -2.0 with a delta of -2.0 gives "turned
// down", with a delta of -3.0 "turned down 2.0 dB".
std::string serviceVerdictWords (const Verdict& v)
{
    if (v.gainDb <= -0.05)
        return sameAtOneDecimal (v, -v.gainDb) ? "turned down" : "turned down " + formatFixed (-v.gainDb, 1) + " dB";
    // The track stays below the target. With target -14 and played -16, a known upward and a gain
    // of 1.0 give "turned up only 1.0 dB", a gain of 0 "plays quieter".
    if (v.targetLufs - v.playedLufs >= 0.05)
    {
        if (v.upward == Upward::unknown)
            return "may play quieter";
        if (v.gainDb < 0.05)
            return "plays quieter";
        return "turned up only " + formatFixed (v.gainDb, 1) + " dB";
    }
    if (v.gainDb < 0.05)
        return "plays as it is";
    return sameAtOneDecimal (v, v.gainDb) ? "turned up" : "turned up " + formatFixed (v.gainDb, 1) + " dB";
}

// A cut of 1 dB or more gives 1, even if the track also ends below the target; more than 1 below
// the target gives 2. For a target of -14, played -15 still gives 0 and -15.5 gives 2. The limits
// are wider than those of the words, so a cut of 0.5 dB is named but keeps tone 0.
int verdictTone (const Verdict& v)
{
    if (v.gainDb <= -1.0)
        return 1;
    return v.targetLufs - 1.0 > v.playedLufs ? 2 : 0;
}

juce::String fileNameOf (std::string_view path)
{
    // Cuts at whichever separator comes last, so both path styles work; a path ending in one gives
    // an empty name.
    const auto cut = path.find_last_of ("/\\");
    const auto name = cut == std::string_view::npos ? path : path.substr (cut + 1);
    return juce::String::fromUTF8 (name.data(), static_cast<int> (name.size()));
}

// Keeps pointers to the measurement and the service, and one into m.verdicts, so these must
// outlive the picture and the verdicts must not be moved meanwhile. The product name is copied.
LoudnessPicture::LoudnessPicture (const Measured& m, const StreamingService* s, std::string_view product)
    : measured (&m),
      service (s),
      productName (juce::String::fromUTF8 (product.data(), static_cast<int> (product.size()))),
      plot (true, PlotKind::picture)
{
    if (service != nullptr)
    {
        const auto found = std::find_if (m.verdicts.begin(), m.verdicts.end(),
                                         [this] (const Verdict& v) { return v.key == service->key; });
        if (found != m.verdicts.end())
            verdict = &*found;
    }
}

void LoudnessPicture::paint (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setColour (backgroundColour);
    g.fillRect (area);

    // The sizes are clamped at zero, so an area smaller than its margins gives empty boxes. Each
    // removeFromTop below shortens inner: a height of 300 leaves 260, then 232, 208 and 194 for
    // the plot.
    auto inner = juce::Rectangle<float> (area.getX() + 20.0f, area.getY() + 20.0f,
                                         std::max (area.getWidth() - 40.0f, 0.0f),
                                         std::max (area.getHeight() - 40.0f, 0.0f));
    const auto title = inner.removeFromTop (std::min (inner.getHeight(), 28.0f));
    const auto readings = inner.removeFromTop (std::min (inner.getHeight(), 24.0f));
    inner.removeFromTop (std::min (inner.getHeight(), 14.0f));

    paintSummary (g, title, readings);
    plot.paint (g, inner, &measured->report, service, 0.0, PlotLook {}, nullptr);
}

void LoudnessPicture::paintSummary (juce::Graphics& g, juce::Rectangle<float> t, juce::Rectangle<float> r) const
{
    const auto small = uiFont (13.0f, 0);
    const auto value = uiFont (15.0f, 1);

    // The product name is measured first because the file name gets only what is left of the row,
    // less a gap of 22.
    const float p = std::min (t.getWidth(), textWidthIn (small, productName) + 2.0f);
    g.setFont (small);
    g.setColour (mutedColour);
    g.drawText (productName, juce::Rectangle<float> (t.getRight() - p, t.getY(), p, t.getHeight()),
                juce::Justification::centredRight, false);

    g.setFont (uiFont (20.0f, 1));
    g.setColour (textColour);
    drawLeft (g, fileNameOf (measured->path),
              juce::Rectangle<float> (t.getX(), t.getY(), std::max (t.getWidth() - p - 22.0f, 0.0f), t.getHeight()), true);

    float width = r.getWidth();
    if (verdict != nullptr)
    {
        // The middle dot is two UTF-8 bytes, so it has to go through fromUTF8.
        const auto line = juce::String::fromUTF8 (verdict->name.c_str()) + " "
                          + withMinusSigns (formatFixed (verdict->targetLufs, 0)) + " LUFS"
                          + juce::String::fromUTF8 (" \xc2\xb7 ") + withMinusSigns (serviceVerdictWords (*verdict));
        const float v = std::min (width, textWidthIn (value, line) + 2.0f);
        g.setFont (value);
        g.setColour (juce::Colour (toneColours[static_cast<std::size_t> (verdictTone (*verdict))]));
        g.drawText (line, juce::Rectangle<float> (r.getX() + width - v, r.getY(), v, r.getHeight()),
                    juce::Justification::centredRight, false);
        // Takes off the verdict and a gap of up to 22 without going below zero: 600 wide with a
        // verdict of 200 leaves 378, with one of 590 leaves 0.
        width = (width - v) - std::min (width - v, 22.0f);
    }

    const auto& report = measured->report;
    struct Reading { const char* label; std::optional<double> number; const char* unit; };
    // The order is also the priority, since a narrow row loses readings from the end.
    const std::array<Reading, 6> rows { {
        { "Integrated", report.integratedLufs, "LUFS" },
        { "True peak", report.truePeakDbtp, "dBTP" },
        { "LRA", report.lraLu, "LU" },
        { "Short-term max", report.shortTermMaxLufs, "LUFS" },
        { "Momentary max", report.momentaryMaxLufs, "LUFS" },
        { "PLR", report.plrDb, "dB" },
    } };

    float x = r.getX();
    for (const auto& row : rows)
    {
        const auto label = juce::String (row.label) + " ";
        const auto number = withMinusSigns (formatReading (row.number, 1));
        const auto unit = " " + juce::String (row.unit);
        const float a = textWidthIn (small, label);
        const float b = textWidthIn (value, number);
        const float c = textWidthIn (small, unit);
        // The first reading that does not fit ends the row, even if a later one is shorter, so no
        // reading is cut off or runs into the verdict.
        if (x + a + b + c > r.getX() + width)
            break;
        g.setFont (small);
        g.setColour (mutedColour);
        drawLeft (g, label, { x, r.getY(), a + 1.0f, r.getHeight() }, false);
        g.setFont (value);
        g.setColour (textColour);
        drawLeft (g, number, { x + a, r.getY(), b + 1.0f, r.getHeight() }, false);
        g.setFont (small);
        g.setColour (mutedColour);
        drawLeft (g, unit, { x + a + b, r.getY(), c + 1.0f, r.getHeight() }, false);
        // Advances by the measured widths; the extra 1.0 in the boxes is only slack for drawing.
        // Parts of 60, 40 and 30 move x by 152.
        x += a + b + c + 22.0f;
    }
}
} // namespace tamblet::dorvel

/*
 * Turns 100 ms loudness series into paths and paints them with their annotations. The fill goes
 * down first and the short-term curve last, so the curves stay readable on top of it; this part is
 * clipped to the plot. The clip is then undone, and the target line, maximum mark and legend
 * follow if labels are wanted. The fill and both curves share one path builder, which differs in
 * whether it is given a floor.
 */
#include "dorvel/view/CurveLayer.h"
#include "dorvel/view/Theme.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/view/MinusSigns.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
using vantrel::session::formatFixed;

namespace
{
// Short-term loudness needs 3 s of blocks and momentary 400 ms before a value means anything.
constexpr std::size_t firstShortTerm = 29;
// Value i belongs to the block ending at (i + 1) * 0.1 s, so index 3 is the first at 0.4 s and
// index 29 the first at 3.0 s.
constexpr std::size_t firstMomentary = 3;

// A NaN compares false and so counts as unusable too.
bool usable (float lufs) noexcept { return lufs > -70.0f; }

void drawLabelBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour text, const juce::String& words)
{
    g.setColour (surfaceColour.withAlpha (0.75f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (text);
    g.drawText (words, box, juce::Justification::centred, false);
}

void drawTarget (juce::Graphics& g, const PlotFrame& frame, const juce::Font& font)
{
    const auto& a = frame.plotArea;
    // The service is dereferenced unchecked; draw calls this only when there is one.
    const double target = frame.service->row.lufs;
    const float line = loudnessY (frame, target);
    const float dashes[] = { 4.0f, 4.0f };
    g.setColour (targetLineColour);
    g.drawDashedLine (juce::Line<float> (a.getX(), line, a.getRight(), line), dashes, 2, 1.0f);

    const auto text = juce::String::fromUTF8 (frame.service->name.c_str())
                      + withMinusSigns ("  " + formatFixed (target, 0) + " LUFS");
    const float width = textWidthIn (font, text) + 12.0f;
    // The box ends 58 px short of the right edge and its bottom lies 2 px above the line.
    drawLabelBox (g, { a.getRight() - width - 58.0f, line - 17.0f, width, 15.0f },
                  textColour.withAlpha (0.8f), text);
}

void drawMaximum (juce::Graphics& g, const PlotFrame& frame, const juce::Font& font)
{
    const auto& series = frame.report->shortTerm;
    std::size_t best = 0;
    bool found = false;
    // The strict comparison keeps the earliest of equal maxima.
    for (std::size_t i = firstShortTerm; i < series.size(); ++i)
        if (usable (series[i]) && (! found || series[i] > series[best]))
        {
            best = i;
            found = true;
        }
    if (best >= series.size())
        return;

    const auto& a = frame.plotArea;
    const float x = timeX (frame, static_cast<double> (best + 1) * 0.1);
    const float y = loudnessY (frame, series[best]);
    g.setColour (shortTermColour);
    g.fillEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f);

    // The position comes from the series but the number from the report's own maximum, which the
    // caller must have found present.
    const auto text = withMinusSigns (juce::String (frame.maxWord)
                                          .replace ("{0}", formatFixed (*frame.report->shortTermMaxLufs, 1))
                                          .toStdString());
    const float width = textWidthIn (font, text) + 12.0f;
    // Kept 2 px inside the plot; the right limit is applied last, so it wins when the box is wider
    // than the plot.
    float left = std::max (x - width / 2.0f, a.getX() + 2.0f);
    left = std::min (left, a.getRight() - 2.0f - width);
    drawLabelBox (g, { left, y - 22.0f, width, 15.0f }, shortTermColour, text);
}
} // namespace

juce::Path CurveLayer::curvePath (const PlotFrame& frame, const std::vector<float>& series,
                                  std::size_t firstIndex, std::optional<double> floor)
{
    juce::Path path;
    const auto view = viewOf (frame);
    // Takes extra blocks on both sides so that the line runs on past the view's edges. A view of
    // 12.34 to 15.05 s gives indices 121 up to, but not including, 153. Clamping as doubles keeps
    // a negative index away from the unsigned casts below.
    const double first = std::max (std::floor (view.start / 0.1) - 2.0, 0.0);
    const double last = std::min (std::ceil (view.end / 0.1) + 2.0, static_cast<double> (series.size()));
    if (! (first < last))
        return path;

    const float floorY = floor ? loudnessY (frame, *floor) : 0.0f;
    bool open = false;
    float runX = 0.0f;
    float lastX = 0.0f;
    // Ends a run of consecutive usable values. With a floor it goes down at the last x and back
    // along the floor to the first, giving a closed area; without one the subpath stays open for
    // stroking. Calling it with no run open does nothing.
    auto closeRun = [&]
    {
        if (open && floor)
        {
            path.lineTo (lastX, floorY);
            path.lineTo (runX, floorY);
            path.closeSubPath();
        }
        open = false;
    };

    for (auto i = static_cast<std::size_t> (first); i < static_cast<std::size_t> (last); ++i)
    {
        if (i < firstIndex || ! usable (series[i]))
        {
            closeRun();
            continue;
        }
        double value = series[i];
        // With a floor of -14, a value of -20 lies on the floor and encloses no area, while -10
        // rises above it, so the fill shows just the excess.
        if (floor)
            value = std::max (value, *floor);
        const float x = timeX (frame, static_cast<double> (i + 1) * 0.1);
        // Values between -70 and -40 are drawn at the height of -40 and do not break the curve.
        const float y = loudnessY (frame, std::max (value, -40.0));
        if (! open)
        {
            runX = x;
            if (floor)
            {
                path.startNewSubPath (x, floorY);
                path.lineTo (x, y);
            }
            else
                path.startNewSubPath (x, y);
            open = true;
        }
        else
            path.lineTo (x, y);
        lastX = x;
    }
    // The last run usually reaches the end of the range without meeting a gap, so it is closed
    // here.
    closeRun();
    return path;
}

float CurveLayer::placeLabel (juce::Graphics& g, juce::Rectangle<float>& legend, juce::Colour colour,
                              float swatchHeight, const juce::String& word)
{
    // The 30 px hold the 16 px swatch, a 5 px gap and 9 px of slack after the word. The entry is
    // cut from the caller's rectangle, so the next call continues to its right; a full legend
    // yields entries of zero width.
    const float width = std::min (textWidthIn (g.getCurrentFont(), word) + 30.0f, legend.getWidth());
    const auto entry = legend.removeFromLeft (width);
    g.setColour (colour);
    g.fillRect (entry.getX(), entry.getCentreY() - swatchHeight / 2.0f, 16.0f, swatchHeight);
    g.setColour (mutedColour);
    g.drawText (word, juce::Rectangle<float> (entry.getX() + 21.0f, entry.getY(), std::max (width - 21.0f, 0.0f),
                                              entry.getHeight()),
                juce::Justification::centredLeft, false);
    legend.removeFromLeft (std::min (legend.getWidth(), 10.0f));
    return legend.getX();
}

void CurveLayer::draw (juce::Graphics& g, const PlotFrame& frame)
{
    if (frame.report == nullptr)
        return;
    const auto& report = *frame.report;
    const auto font = uiFont (11.0f, 0);
    // The legend is measured in the context's current font, so it has to be set before placeLabel
    // runs.
    g.setFont (font);

    g.saveState();
    g.reduceClipRegion (frame.plotArea.toNearestInt());
    if (frame.service != nullptr)
    {
        g.setColour (curveFillColour);
        g.fillPath (curvePath (frame, report.shortTerm, firstShortTerm, frame.service->row.lufs));
    }
    if (frame.showMomentary)
    {
        g.setColour (momentaryColour);
        g.strokePath (curvePath (frame, report.momentary, firstMomentary, std::nullopt),
                      juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (frame.showShortTerm)
    {
        g.setColour (shortTermColour);
        g.strokePath (curvePath (frame, report.shortTerm, firstShortTerm, std::nullopt),
                      juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.restoreState();

    if (! frame.showLabels)
        return;
    g.setFont (font);
    if (frame.service != nullptr)
        drawTarget (g, frame, font);
    if (report.shortTermMaxLufs)
        drawMaximum (g, frame, font);
    // A copy, because placeLabel consumes the rectangle while the frame is constant.
    auto legend = frame.legendArea;
    placeLabel (g, legend, shortTermColour, 2.0f, juce::String::fromUTF8 (frame.shortTermWord.c_str()));
    placeLabel (g, legend, momentaryColour.withAlpha (0.8f), 1.5f,
                juce::String::fromUTF8 (frame.momentaryWord.c_str()));
}
} // namespace tamblet::dorvel

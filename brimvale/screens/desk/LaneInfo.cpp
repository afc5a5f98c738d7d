/*
 * Lays out, draws and hit-tests the info column of a gain or delta graph, and turns a master's
 * result into the gain readouts shown there. The device arrays follow the order of deviceRows:
 * deviceTakes files the figures, grReadouts adds text and colour, and drawLaneInfo places them.
 * Drawing and laneInfoTip share the same room check and the same rectangles, so a tip answers for
 * the spot where its item is drawn; a change to the layout belongs in those helpers.
 */
#include "brimvale/screens/desk/LaneInfo.h"

#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/TabularText.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/screens/desk/BlockGeometry.h"
#include "brimvale/screens/desk/LaneDrawing.h"
#include "core/messages/NumberFormat.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include <cmath>

namespace tamblet::brimvale
{
namespace
{
struct DeviceRow
{
    int type;
    // Label and tip are phrasebook keys, looked up at each use, not text to show.
    const char* label;
    const char* tip;
};

// The types must run from 2 upwards without a gap, because deviceTakes stores a figure at its type
// less 2 and grReadouts pairs that slot with the row of the same index.
constexpr std::array<DeviceRow, 4> deviceRows { {
    { 2, "traceGlue", "grGlueTip" },
    { 3, "traceSaturation", "grSaturationTip" },
    { 4, "traceLimiter", "grLimiterTip" },
    { 5, "traceCutPeaks", "grCutPeaksTip" },
} };

// The limiter's index in deviceRows, which must move with that entry: it picks the row whose tip
// may mention regrown peaks.
constexpr int limiterRow = 2;
constexpr float rowHeight = 13.0f;

/** Regrown peaks this small are not worth a sentence of their own. */
constexpr double regrownWorthTelling = 0.05;

// Stands in for a figure when a device has no usable take.
const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");

/** GR inside a block puts its four devices in two columns of two rows. */
bool twoColumns (int kind, bool asLane) noexcept
{
    return kind == laneKind::gain && ! asLane;
}

// Leaves 10 px free on the left and 8 on the right, as itemArea does, and ends 15 px down, where
// the first item begins.
juce::Rectangle<float> titleRow (juce::Rectangle<float> area)
{
    return { area.getX() + 10.0f, area.getY() + 2.0f, area.getWidth() - 18.0f, rowHeight };
}

/** Where item i sits: its row in one column, or its cell in two. */
juce::Rectangle<float> itemArea (juce::Rectangle<float> area, int kind, bool asLane, int item)
{
    const float width = area.getWidth() - 18.0f;
    if (! twoColumns (kind, asLane))
        return { area.getX() + 10.0f, area.getY() + 15.0f + rowHeight * static_cast<float> (item), width, rowHeight };
    // Items run across, then down: item 3 lands in the right column of the second row, 28 px below
    // the top.
    const float column = width / 2.0f;
    return { area.getX() + 10.0f + column * static_cast<float> (item % 2),
             area.getY() + 15.0f + rowHeight * static_cast<float> (item / 2), column, rowHeight };
}

// The gain row is not range-checked here; drawLaneInfo keeps it below 4.
juce::String rowLabel (int kind, int row)
{
    if (kind == laneKind::delta)
        return words (row == 0 ? "deltaLift" : "deltaSpread");
    return words (deviceRows[static_cast<std::size_t> (row)].label);
}
} // namespace

std::array<std::optional<double>, 4> deviceTakes (std::span<const vantrel::session::DeviceTake> takes)
{
    std::array<std::optional<double>, 4> values;
    for (const auto& take : takes)
    {
        const auto type = deviceType (take.device);
        // An unknown device or a non-finite figure leaves its slot empty.
        if (! type.has_value() || ! std::isfinite (take.p95Db))
            continue;
        // The sign is dropped, so -3.2 is kept as 3.2. If a device occurs twice, the later usable
        // take wins.
        values[static_cast<std::size_t> (*type - 2)] = std::fabs (take.p95Db);
    }
    return values;
}

std::array<ReadoutItem, 4> grReadouts (const Desk::Master& master)
{
    std::array<std::optional<double>, 4> takes;
    // Without a result the takes stay empty, and all four items become dashes that still carry
    // their device's colour.
    if (master.result.has_value())
        takes = deviceTakes (master.result->deviceTakes);
    std::array<ReadoutItem, 4> items;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        items[i].text = takes[i].has_value() ? juce::String (vantrel::session::formatFixed (*takes[i], 1)) : emDash;
        items[i].colour = traceTypeColour (deviceRows[i].type);
    }
    return items;
}

juce::String laneTitle (int kind)
{
    return words (kind == laneKind::gain ? "grLane" : "delta");
}

void drawLaneInfo (juce::Graphics& g, juce::Rectangle<float> area, int kind, bool asLane,
                   std::span<const ReadoutItem> items, const Desk::Master* master)
{
    if (! laneHasRoom (area, kind, asLane))
        return;

    const auto title = titleRow (area);
    const juce::Font titleFont = dorvel::uiFont (10.5f, juce::Font::bold);
    const juce::String titleText = laneTitle (kind);
    g.setFont (titleFont);
    g.setColour (dorvel::mutedColour);
    g.drawText (titleText, title, juce::Justification::centredLeft, false);
    if (asLane && master != nullptr)
    {
        // The number has its own colour and so its own draw call, shifted right by the measured
        // width of the title and one space.
        const float after = dorvel::textWidthIn (titleFont, titleText + " ");
        g.setColour (traceColour (master->targetKey));
        g.drawText ("#" + juce::String (master->number), title.withTrimmedLeft (after), juce::Justification::centredLeft,
                    false);
    }

    const juce::Font font = dorvel::uiFont (10.5f, juce::Font::plain);
    // Measured from a fixed sample rather than from each figure, so the colour squares line up
    // down a column.
    const float valueWidth = digitsWidth (font, "88.8");
    // A short list draws fewer rows, and items beyond the kind's own rows are ignored.
    const int count = std::min (kind == laneKind::delta ? 2 : 4, static_cast<int> (items.size()));
    g.setFont (font);
    for (int i = 0; i < count; ++i)
    {
        const auto& item = items[static_cast<std::size_t> (i)];
        const auto box = itemArea (area, kind, asLane, i);
        g.setColour (item.colour);
        // In the two-column form a 6 px square, ending 4 px before the room kept for the figure,
        // takes the place of the device's name.
        if (twoColumns (kind, asLane))
            g.fillRect (juce::Rectangle<float> (box.getRight() - valueWidth - 4.0f - 6.0f, box.getY() + 3.5f, 6.0f, 6.0f));
        else
            g.drawText (rowLabel (kind, i), box, juce::Justification::centredLeft, true);
        drawDigitsRight (g, font, item.text, box);
    }
}

juce::String laneInfoTip (juce::Rectangle<float> area, int kind, bool asLane, juce::Point<float> point,
                          const Desk::Master* master)
{
    // A column too small to be drawn gives no tips either.
    if (! laneHasRoom (area, kind, asLane))
        return {};
    if (asLane && master != nullptr)
    {
        // Only a lane with a master has a tip on its title; a point elsewhere goes on to the rows.
        if (titleRow (area).contains (point))
            return wordsWithNumber (kind == laneKind::gain ? "grLaneOf" : "deltaAgainst", master->number);
    }
    const int rows = kind == laneKind::gain ? 4 : 2;
    for (int row = 0; row < rows; ++row)
        if (itemArea (area, kind, asLane, row).contains (point))
            return laneItemTip (kind, row, master);
    return {};
}

juce::String laneItemTip (int kind, int row, const Desk::Master* master)
{
    // Any delta row other than 0 and 1 gives an empty tip, as does an out-of-range gain row below.
    if (kind == laneKind::delta)
        return row == 0 ? words ("deltaLiftTip") : row == 1 ? words ("deltaSpreadTip") : juce::String();
    if (row < 0 || row >= static_cast<int> (deviceRows.size()))
        return {};

    const auto& device = deviceRows[static_cast<std::size_t> (row)];
    // The device's name, its own explanation and the closing note shared by all the rows each
    // start a line; the regrown-peaks sentence can come before the last.
    juce::String tip = words (device.label) + "\n" + words (device.tip) + "\n";
    if (row == limiterRow && master != nullptr && master->result.has_value())
    {
        const auto& regrown = master->result->regrownPeaksDb;
        // A regrowth of 0.3 dB adds the sentence; one of exactly 0.05, a missing one or a
        // non-finite one does not.
        if (regrown.has_value() && std::isfinite (*regrown) && *regrown > regrownWorthTelling)
            tip << wordsWith ("grRegrownTip", juce::String (vantrel::session::formatFixed (*regrown, 1))) << "\n";
    }
    return tip + words ("grRowsTip");
}
} // namespace tamblet::brimvale

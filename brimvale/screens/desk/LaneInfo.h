#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/screens/desk/ReadoutItem.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace tamblet::brimvale
{
/** What a lane's info column shows: the gain reduction's devices (0) or the delta's figures (1). */
namespace laneKind
{
constexpr int gain = 0;
constexpr int delta = 1;
} // namespace laneKind

/** Each device's take in the device-row order (glue, saturation, limiter, cut peaks), as a
    magnitude in dB; takes of an unknown device or of a value that is not finite are skipped, and
    of a device named twice the later one counts. */
std::array<std::optional<double>, 4> deviceTakes (std::span<const vantrel::session::DeviceTake> takes);

/** The four devices' takes with one decimal ("—" when unknown or without a result), each in its
    device's colour. */
std::array<ReadoutItem, 4> grReadouts (const Desk::Master& master);

/** "GR" or "DELTA" in the current language. */
juce::String laneTitle (int kind);

/** Draws the column into the area: the lane's title, as a lane the master's "#n" beside it, and
    the items with their labels (GR inside a block: in two columns, each with a square of its
    colour instead of a label). Draws nothing when the area is too low for the rows. */
void drawLaneInfo (juce::Graphics& g, juce::Rectangle<float> area, int kind, bool asLane,
                   std::span<const ReadoutItem> items, const Desk::Master* master);

/** The tip at a point of the column: as a lane with a master the title says whose lane it is; a
    row says how its figure is measured. Empty elsewhere and when the column shows nothing. */
juce::String laneInfoTip (juce::Rectangle<float> area, int kind, bool asLane, juce::Point<float> point,
                          const Desk::Master* master);

/** The tip of one row: for the delta its figure's, for a device its label, how its take is
    measured (for the limiter with what its own clipper took off regrown peaks, when that is
    above 0.05 dB) and where the number comes from. Empty for any other row. */
juce::String laneItemTip (int kind, int row, const Desk::Master* master);
} // namespace tamblet::brimvale

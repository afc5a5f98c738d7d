#pragma once

#include "brimvale/screens/desk/DeltaStats.h"
#include "brimvale/screens/desk/UnderLane.h"

namespace tamblet::brimvale
{
class MasterRunner;

/** The delta lane: the shown master's level against the original's, column by column, its lift
    taken off, beside the lift and the spread. Its caches recompute only when a report changes. */
class DeltaView final : public UnderLane
{
public:
    /** The runner gives the original's samples for close zoom; it is not owned. */
    DeltaView (Desk& desk, dorvel::TrackModel& track, MasterRunner& runner);

protected:
    void drawTraces (juce::Graphics& g, juce::Rectangle<float> area, const Desk::Master& master,
                     const LoudnessReport& report) override;
    std::vector<ReadoutItem> readouts (const Desk::Master& master, const LoudnessReport& report) override;

private:
    MasterRunner& runner;
    RatioCache ratios;
    DeltaStatsCache stats;
};
} // namespace tamblet::brimvale

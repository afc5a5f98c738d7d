#pragma once

#include "brimvale/screens/desk/UnderLane.h"

namespace tamblet::brimvale
{
/** The gain-reduction lane: how much each device of the shown master took off over time, at the
    scale every block uses, beside the devices' takes. */
class GainLane final : public UnderLane
{
public:
    GainLane (Desk& desk, dorvel::TrackModel& track);

protected:
    void drawTraces (juce::Graphics& g, juce::Rectangle<float> area, const Desk::Master& master,
                     const LoudnessReport& report) override;
    std::vector<ReadoutItem> readouts (const Desk::Master& master, const LoudnessReport& report) override;
};
} // namespace tamblet::brimvale

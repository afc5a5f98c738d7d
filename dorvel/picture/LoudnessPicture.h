#pragma once

#include "core/measure/Measurer.h"
#include "core/measure/StreamingService.h"
#include "dorvel/view/LoudnessPlot.h"

#include <juce_graphics/juce_graphics.h>

#include <string_view>

namespace tamblet::dorvel
{
/** Short English words for what a service does with a track ("turned down", "plays quieter"...). */
std::string serviceVerdictWords (const Verdict& verdict);

/** 1 when the service turns the track down by 1 dB or more, 2 when it plays more than 1 LU under
    its target, else 0. */
int verdictTone (const Verdict& verdict);

/** True when the verdict's absolute difference and `x` print the same with one decimal. */
bool sameAtOneDecimal (const Verdict& verdict, double x);

/** The part of `path` after its last slash or backslash; the whole path when it holds neither. */
juce::String fileNameOf (std::string_view path);

/** One measured file laid out as a picture: its name, the product's name, what a service does
    with it and six readings over its loudness plot. Paints through any graphics context. */
class LoudnessPicture
{
public:
    /** `measured` and `service` (null for none) are lent and must outlive the picture. */
    LoudnessPicture (const Measured& measured, const StreamingService* service, std::string_view productName);

    LoudnessPicture (const LoudnessPicture&) = delete;
    LoudnessPicture& operator= (const LoudnessPicture&) = delete;

    /** Paints everything inside `area`, in points, background first. */
    void paint (juce::Graphics& g, juce::Rectangle<float> area) const;

    /** Paints the title row (file and product names) and the readings row. */
    void paintSummary (juce::Graphics& g, juce::Rectangle<float> title, juce::Rectangle<float> readings) const;

    const Measured* measured;
    const StreamingService* service;
    juce::String productName;
    const Verdict* verdict = nullptr; ///< the service's verdict; null without one

private:
    // Painting fills the plot's column caches, which are no part of the picture's layout.
    mutable LoudnessPlot plot;
};
} // namespace tamblet::dorvel

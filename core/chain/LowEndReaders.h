#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/tuning/sections/EngineTuning.h"

#include <cstdint>
#include <optional>

namespace vantrel::session
{
/** The lowest note that sounds long and clearly enough to keep the high-pass below it. */
struct LowestNote
{
    std::int32_t note = 0;  ///< MIDI note
    double noteHz = 0.0;    ///< the note band's centre
};

/** What making the bass mono takes from its loud part. */
struct MonoBassLossReading
{
    double lossDb = 0.0;          ///< infinite when the loud bass is all side
    double soundingSeconds = 0.0; ///< the length of bass the loss was measured on
};

/** The first note band from "lowEnd.lowestNoteFromHz" up that was on at all, when it counts:
    on in at least "lowEnd.occupiedFromDuty" of the windows, resolved, "lowEnd.occupiedMarginWhenOnDb"
    above the duty threshold, its lower neighbour never on, and on for "hpf.note.soundingAtLeastS".
    Absent unless the item is done with its "bands" array and finite hop, rate, band-range share
    (at least "lowEnd.noteRangeShareAtLeastDb") and peak note. A missing key stops the program. */
std::optional<LowestNote> lowestSoundingNote (const EngineTuning& tuning, const AnalysisItem* lowEnd) noexcept;

/** The mono loss of the blocks whose low level lies within "monoBass.loss.soundingWithinDb" of
    the loud level (the 95th percentile over the samples), when they last at least
    "monoBass.loss.soundingAtLeastS". Absent without a done item, its "blocks" array, a rate or
    enough sounding bass. A missing key stops the program. */
std::optional<MonoBassLossReading> monoBassLoss (const EngineTuning& tuning, const AnalysisItem* lowEnd) noexcept;

/** The seconds of the source that the stored low-end blocks reach, when they do not hold every
    block counted; absent when they do, or without a done item, its "blocks" array or a rate. */
std::optional<double> monoBassCovered (const AnalysisItem* lowEnd) noexcept;
} // namespace vantrel::session

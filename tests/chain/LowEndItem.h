#pragma once

#include "core/analysis/AnalysisItem.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vantrel::session::testing
{
/** A low-end analysis item built by hand: readings, "bands" rows and "blocks" rows as the
    low-end analyser and the analysis pass write them. */
struct LowEndItem
{
    std::vector<Observation> readings;
    std::vector<double> bandValues;
    std::vector<double> blockValues;
    std::array<ObservationArray, 2> arrays {};
    AnalysisItem item;
    std::uint64_t blocksCounted = 0;   ///< 0: as many as rows given

    LowEndItem (double sampleRate = 48000.0, double crossoverHz = 120.0)
    {
        reading ("crossoverHz", crossoverHz);
        reading ("sampleRate", sampleRate);
        reading ("hopSamples", 4096.0);
        reading ("bandRangeShare", 0.5);
        reading ("peakMidi", 40.0);
    }

    void reading (std::string_view name, double value) { readings.push_back ({ name, value, 1, MeasureReason::none, 0 }); }

    /** A note band: note, centre, duty count and duty, margin and the resolved flag. */
    void band (double note, double centreHz, double dutyCount, double duty = 0.5, double marginDb = 6.0, double resolved = 1.0)
    {
        const double row[16] { note, centreHz, 1.0, 8.0, 1.0, 0.1, 1.1, 0.1, centreHz, 0.0, 0.1, dutyCount, duty, -20.0, marginDb, resolved };
        bandValues.insert (bandValues.end(), row, row + 16);
    }

    /** A block of `samples` from `firstFrame` with its low mid and side energies. */
    void block (double firstFrame, double samples, double mid, double side, double complete = 1.0)
    {
        const double row[8] { firstFrame, samples, samples, 0.0, mid, side, complete, static_cast<double> (blockValues.size() / 8) };
        blockValues.insert (blockValues.end(), row, row + 8);
    }

    /** The item in this state, its arrays pointing at the rows given. */
    const AnalysisItem& finish (ItemState state = ItemState::done, AnalysisKind kind = AnalysisKind::lowEnd120)
    {
        const std::uint64_t blockRows = blockValues.size() / 8;
        const std::uint64_t total = blocksCounted > blockRows ? blocksCounted : blockRows;
        arrays[0] = { "blocks", {}, 8, total, blockRows, static_cast<std::uint8_t> (total == blockRows ? 1 : 0),
                      blockValues.data(), blockValues.size() };
        arrays[1] = { "bands", {}, 16, bandValues.size() / 16, bandValues.size() / 16, 1, bandValues.data(), bandValues.size() };
        item.kind = static_cast<AnalysisKind> (kind);
        item.state = state;
        item.reason = state == ItemState::done ? MeasureReason::none : MeasureReason::pending;
        item.readings = readings.data();
        item.readingCount = readings.size();
        item.arrays = arrays.data();
        item.arrayCount = arrays.size();
        return item;
    }
};
} // namespace vantrel::session::testing

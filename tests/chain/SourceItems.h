#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/chain/SessionTuning.h"

#include <array>
#include <deque>
#include <string_view>
#include <vector>

namespace vantrel::session::testing
{
/** A source's fourteen analysis items with readings the test sets, all pending until given. */
struct SourceItems
{
    std::array<AnalysisItem, analysisKindCount> items {};
    std::deque<std::vector<Observation>> readings;

    SourceItems()
    {
        for (std::size_t k = 0; k < items.size(); ++k)
            items[k].kind = static_cast<AnalysisKind> (k);
    }

    /** Marks the item done (or another state) with these readings, each valid. */
    AnalysisItem& set (AnalysisKind kind, ItemState state, std::initializer_list<std::pair<std::string_view, double>> values)
    {
        auto& list = readings.emplace_back();
        for (const auto& [name, value] : values)
            list.push_back ({ name, value, 1, MeasureReason::none, 0 });
        AnalysisItem& item = items[static_cast<std::size_t> (kind)];
        item.state = state;
        item.reason = state == ItemState::done ? MeasureReason::none : MeasureReason::pending;
        item.readings = list.data();
        item.readingCount = list.size();
        return item;
    }

    /** A loudness item done with this integrated loudness and true peak. */
    void loudness (double lufs, double truePeakDb)
    {
        set (AnalysisKind::loudness, ItemState::done, { { "integratedLufs", lufs }, { "truePeakDb", truePeakDb } });
    }

    /** Points the tuning at these items as a loaded source of this format, every stage offered. */
    void attach (SessionTuning& t, std::uint32_t channels = 2, std::uint32_t rate = 48000, std::uint64_t frames = 48000 * 60) const
    {
        t.channels = channels;
        t.sampleRate = rate;
        t.frames = frames;
        t.items = items.data();
        t.itemCount = static_cast<std::uint32_t> (items.size());
        if (t.stageMask == 0)
            t.stageMask = 0x1ff;
    }
};
} // namespace vantrel::session::testing

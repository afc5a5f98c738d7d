#pragma once

// Runs the block-fed analysers the way the analysis pass does: each kind prepared within the
// plan, given a store whose value pool holds the plan's numbers, fed in blocks of 1024 frames
// (the stereo kind also into the pass's own sums), finished, and its rows exported, 128 a call.
#include "core/analysis/AnalysisItem.h"
#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerFeed.h"
#include "core/analysis/plan/AnalyzerSet.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace passrun
{
using namespace vantrel::session;

/** One source: a plane of samples per channel, all of one length. */
struct PassSource
{
    std::uint32_t rate = 48000;
    std::vector<std::vector<float>> planes;

    std::uint64_t frames() const { return planes.empty() ? 0 : planes[0].size(); }
};

/** What a fresh pool holds: no analyser writes this number, so a row left unwritten shows. */
inline constexpr double unwritten = -123456.75;

/** The nine kinds in the order the pass runs them; 13 and 4 run with 3 when 3 can run. */
inline constexpr std::uint8_t passOrder[] { 3, 13, 4, 5, 6, 9, 10, 8, 11 };

struct AnalyzerPassRun
{
    explicit AnalyzerPassRun (const PassSource& s)
        : source (s),
          format { static_cast<std::uint32_t> (s.planes.size()), s.frames(), s.rate },
          settings (analysisSettings (format)),
          plan (analysisPlan (format, settings))
    {
    }

    bool canRun (std::uint8_t kind) const { return plan.entries[kind].canRun != 0; }

    /** A fresh store for `kind` with a pool of exactly the plan's numbers. */
    void makeStore (std::uint8_t kind)
    {
        stores[kind] = std::make_unique<ObservationStore>();
        pools[kind].assign (plan.entries[kind].numbers, unwritten);
        stores[kind]->pool = pools[kind].empty() ? nullptr : pools[kind].data();
        stores[kind]->poolCapacity = pools[kind].size();
        finishing.stores[kind] = stores[kind].get();
    }

    /** Prepares `kind` as the pass does (3 with 13 and 4 beside it, without their spectrum);
        false when the set refuses what the plan accepted. */
    bool prepare (std::uint8_t kind)
    {
        together = kind == 3;
        if (together)
            for (const std::uint8_t k : { std::uint8_t { 13 }, std::uint8_t { 4 } })
            {
                makeStore (k);
                if (! set.prepare (k, format, plan, 0))
                    return false;
            }
        makeStore (kind);
        return set.prepare (kind, format, plan, 1);
    }

    void feed (std::uint8_t kind)
    {
        const auto channels = static_cast<std::int32_t> (source.planes.size());
        for (std::uint64_t done = 0; done < format.frames;)
        {
            const auto count = static_cast<std::int32_t> (std::min<std::uint64_t> (1024, format.frames - done));
            const float* pointers[2] {};
            for (std::int32_t c = 0; c < channels && c < 2; ++c)
                pointers[c] = source.planes[static_cast<size_t> (c)].data() + done;
            feedAnalyzers (set, kind, pointers, channels, count);
            if (kind == 6)
                for (std::int32_t i = 0; i < count; ++i)
                    finishing.stereo.add (pointers[0][i], pointers[channels > 1 ? 1 : 0][i]);
            done += static_cast<std::uint64_t> (count);
            ++feedCalls[kind];
        }
    }

    void finish (std::uint8_t kind)
    {
        while (! finishForensics (set, kind, *stores[kind], finishing, format, settings))
            ++finishCalls[kind];
        ++finishCalls[kind];
    }

    void exportRows (std::uint8_t kind)
    {
        AnalyzerRowState& state = rows[kind];
        bool finished = false;
        while (! finished)
        {
            finished = analyzerRows (set, kind, *stores[kind], state);
            if (exportCalls[kind] < 8)
                cursors[kind][exportCalls[kind]] = state.rowCursor;
            ++exportCalls[kind];
        }
    }

    /** Feeds, finishes and exports a prepared kind (and 13 and 4 with 3). */
    void work (std::uint8_t kind)
    {
        feed (kind);
        finish (kind);
        exportRows (kind);
        if (kind == 3)
        {
            exportRows (13);
            exportRows (4);
        }
    }

    /** Every kind the plan can run, in the pass's order; false at the first refused prepare. */
    bool runAll()
    {
        for (const std::uint8_t kind : passOrder)
        {
            if ((kind == 13 || kind == 4) && done[kind] != 0)
                continue;
            if (! canRun (kind))
                continue;
            if (! prepare (kind))
                return false;
            work (kind);
            done[kind] = 1;
            if (kind == 3)
                done[13] = done[4] = 1;
        }
        return true;
    }

    PassSource source;
    AnalysisFormat format;
    AnalysisSettings settings;
    AnalysisPlan plan;
    AnalyzerSet set;
    std::unique_ptr<ObservationStore> stores[14];
    std::vector<double> pools[14];
    AnalyzerFinishState finishing;
    AnalyzerRowState rows[14];
    std::uint64_t feedCalls[14] {};
    std::uint64_t finishCalls[14] {};
    std::uint64_t exportCalls[14] {};
    std::uint64_t cursors[14][8] {};       ///< the row cursor after each of the first eight export calls
    std::uint8_t done[14] {};
    bool together = false;
};
} // namespace passrun

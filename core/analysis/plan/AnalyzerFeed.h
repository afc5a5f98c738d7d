#pragma once

#include "core/analysis/AnalysisSettings.h"
#include "core/analysis/ObservationStore.h"
#include "core/analysis/plan/AnalyzerFinishState.h"
#include "core/analysis/plan/AnalyzerRowState.h"

#include <cstdint>

namespace vantrel::session
{
struct AnalyzerSet;

/** Gives `count` frames of `channels` channel pointers, each at the block's first frame, to the
    analyser of `kind`; kind 3 also feeds the analysers of 13 and 4, without their spectrum. The
    analysis pass plans and prepares the analysers so that every block is taken: a refusal, a
    missing analyser or a kind without a block-fed analyser stops the program. */
void feedAnalyzers (AnalyzerSet& set, std::uint8_t kind, const float* const* channelPointers, std::int32_t channels,
                    std::int32_t count) noexcept;

/** Gives the block to one of the three analysers kind 3 feeds: `part` 0 is kind 3's own, with
    its spectrum, 1 is kind 13's and 2 kind 4's, without theirs. The three share nothing, so they
    may be fed at once; feeding all three is `feedAnalyzers` for kind 3. A refusal or a missing
    analyser stops the program. */
void feedLowEndPart (AnalyzerSet& set, std::int32_t part, const float* const* channelPointers, std::int32_t channels,
                     std::int32_t count) noexcept;

/** Finishes the analyser of `kind` and records its readings into `store` (kind 3 finishes and
    records 13 and 4 with it, into the state's stores, and sets lowEndDone); true when done, false
    while the tempo analyser needs further calls. True at once for a kind without a block-fed
    analyser. Finishing 4 or 13 on its own, a kind-3 analyser without its spectrum, a failed band
    adoption or a missing analyser or store stops the program. */
bool finishForensics (AnalyzerSet& set, std::uint8_t kind, ObservationStore& store, AnalyzerFinishState& state,
                      const AnalysisFormat& format, const AnalysisSettings& settings) noexcept;

/** Writes up to 128 further rows of the finished analyser of `kind` into the arrays its readings
    defined in `store` (the tempo candidates all on the first call), and adds the crest blocks to
    the state's programme sums; true once every row is written, at once for a kind without rows.
    A missing analyser of a block-fed kind stops the program. */
bool analyzerRows (AnalyzerSet& set, std::uint8_t kind, ObservationStore& store, AnalyzerRowState& state) noexcept;
} // namespace vantrel::session

#pragma once

#include "core/analysis/AnalysisSettings.h"
#include "core/analysis/ObservationStore.h"
#include "core/analysis/StereoPassSums.h"

#include <cstdint>

namespace vantrel::session
{
struct AnalyzerSet;

/** What the analysis pass keeps beside the analysers and hands to their finishing. */
struct AnalyzerFinishState
{
    ObservationStore* stores[14] {}; ///< the pass's stores by kind; finishing kind 3 also records into 13 and 4
    StereoPassSums stereo;           ///< the whole-source stereo sums, for the stereo readings
    std::int32_t declaredBits = 0;   ///< the source's integer bit depth for the grid readings, 0 for none
    std::uint8_t lowEndDone = 0;     ///< set once kinds 3, 13 and 4 are finished and recorded
};

/** Where the row export of the current kind stands, and the crest blocks' programme sums. */
struct AnalyzerRowState
{
    std::uint64_t rowCursor = 0;     ///< the next row to write
    double crestSum = 0.0;           ///< the crest blocks' sample mean squares of at least 1e-7
    std::uint64_t crestCount = 0;    ///< how many blocks `crestSum` holds
};

/** Gives `count` frames of `channels` channel pointers, each at the block's first frame, to the
    analyser of `kind`; kind 3 also feeds the analysers of 13 and 4, without their spectrum. The
    analysis pass plans and prepares the analysers so that every block is taken: a refusal, a
    missing analyser or a kind without a block-fed analyser stops the program. */
void feedAnalyzers (AnalyzerSet& set, std::uint8_t kind, const float* const* channelPointers, std::int32_t channels,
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

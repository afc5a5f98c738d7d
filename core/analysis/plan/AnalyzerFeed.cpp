/*
 * Takes an analysis kind through its stages: blocks of samples go into its analyser, the analyser
 * is finished and its readings go to the kind's store, then its rows are exported. The entry
 * points switch on the kind number and fetch the analyser from the set. Nothing is kept here
 * between calls; progress lives in the analysers and in the two state records the caller passes
 * in. The low-end kinds are the exception to one analyser per kind: finishing `lowEnd120` settles
 * three analysers and fills three stores.
 */
#include "core/analysis/plan/AnalyzerFeed.h"

#include "core/analysis/AnalysisItem.h"
#include "core/analysis/BurstReadings.h"
#include "core/analysis/CrestReadings.h"
#include "core/analysis/ForensicReadings.h"
#include "core/analysis/HumReadings.h"
#include "core/analysis/LowEndReadings.h"
#include "core/analysis/StereoReadings.h"
#include "core/analysis/TempoReadings.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/TuningTrap.h"

namespace vantrel::session
{
namespace
{
// These numbers serve both to pick a low-end analyser from the set and to index the finishing
// state's stores by kind.
constexpr auto lowEnd = static_cast<std::uint8_t> (AnalysisKind::lowEnd120);
constexpr auto infraLow = static_cast<std::uint8_t> (AnalysisKind::lowEnd120Second);
constexpr auto lowEnd150 = static_cast<std::uint8_t> (AnalysisKind::lowEnd150);

// A missing analyser, store or a refusal here means the pass prepared or called out of order.
template <typename T>
T& expect (T* p) noexcept
{
    // A pointer argument picks this overload over the bool one, because it needs no conversion.
    // That lets calls nest: the inner `expect` checks that the analyser exists, the outer one that
    // it took the block.
    if (p == nullptr)
        tuningTrap();
    return *p;
}

void expect (bool taken) noexcept
{
    if (! taken)
        tuningTrap();
}

void recordLowEndItem (ObservationStore& store, const LowEndAnalyzer& analyser) noexcept
{
    // The four limits are looked up at each call, and the three low-end stores are recorded
    // through this one function, so their readings rest on the same tuning entries.
    const NodeRef tuning = engineTuning()->tuning.child ("lowEnd");
    recordLowEndReadings (store, analyser, tuning.child ("occupiedFromDuty").number(),
                          tuning.child ("occupiedMarginWhenOnDb").number(), tuning.child ("lowestNoteFromHz").number(),
                          tuning.child ("noteRangeShareAtLeastDb").number());
}

void finishLowEnd (AnalyzerSet& set, ObservationStore& store, AnalyzerFinishState& state) noexcept
{
    // Every analyser and store is fetched and checked before anything is finished, so a missing
    // one traps while the analysers are still untouched.
    LowEndAnalyzer& main = expect (set.lowEnd (lowEnd));
    if (main.withSpectrum == 0)
        tuningTrap();
    LowEndAnalyzer& wide = expect (set.lowEnd (lowEnd150));
    LowEndAnalyzer& infra = expect (set.lowEnd (infraLow));
    ObservationStore& wideStore = expect (state.stores[lowEnd150]);
    ObservationStore& infraStore = expect (state.stores[infraLow]);

    // Has to come before the adoptions below, which hand this analyser's bands to the other two.
    main.finish();
    // The instances without a spectrum take the note bands of the one that ran it.
    if (wide.finished == 0)
        expect (wide.adoptBands (main));
    if (infra.finished == 0)
        expect (infra.adoptBands (main));
    recordLowEndItem (store, main);
    recordLowEndItem (wideStore, wide);
    recordLowEndItem (infraStore, infra);
    // Set last, so the flag stands for all three stores being recorded, not just the one passed
    // in.
    state.lowEndDone = 1;
}
} // namespace

void feedAnalyzers (AnalyzerSet& set, std::uint8_t kind, const float* const* p, std::int32_t channels,
                    std::int32_t count) noexcept
{
    switch (static_cast<AnalysisKind> (kind))
    {
        // One call feeds all three low-end analysers, but only the first with the last argument 1,
        // which makes it the one that runs the spectrum. The other two get 0 and take its note
        // bands when finishing, which saves two further spectra.
        case AnalysisKind::lowEnd120:
            expect (expect (set.lowEnd (lowEnd)).feed (p, channels, count, 1));
            expect (expect (set.lowEnd (lowEnd150)).feed (p, channels, count, 0));
            expect (expect (set.lowEnd (infraLow)).feed (p, channels, count, 0));
            return;
        case AnalysisKind::lowEnd120Second:
        case AnalysisKind::lowEnd150:
            // Fed under its own kind, the analyser has no other to take bands from in this call,
            // so it gets the 1 itself.
            expect (expect (set.lowEnd (kind)).feed (p, channels, count, 1));
            return;
        case AnalysisKind::forensics:
            expect (expect (set.forensics()).feed (p, channels, count));
            return;
        case AnalysisKind::stereo:
            expect (expect (set.stereoColumns()).feed (p, channels, count));
            return;
        case AnalysisKind::stereoBursts:
            expect (expect (set.stereoBursts()).feed (p, channels, count));
            return;
        case AnalysisKind::crest:
            expect (expect (set.crest()).feed (p, channels, count));
            return;
        case AnalysisKind::hum:
            expect (expect (set.hum()).feed (p, channels, count));
            return;
        case AnalysisKind::tempo:
            expect (expect (set.tempo()).feed (p, channels, count));
            return;
        default:
            tuningTrap();
    }
}

void feedLowEndPart (AnalyzerSet& set, std::int32_t part, const float* const* p, std::int32_t channels,
                     std::int32_t count) noexcept
{
    // The order matches the `lowEnd120` case of `feedAnalyzers`, so feeding parts 0, 1 and 2 the
    // same block equals one call there. Part 0 gets the spectrum argument 1; part 2, for example,
    // feeds `infraLow` with 0.
    constexpr std::uint8_t kinds[3] { lowEnd, lowEnd150, infraLow };
    if (part < 0 || part > 2)
        tuningTrap();
    expect (expect (set.lowEnd (kinds[part])).feed (p, channels, count, part == 0 ? 1 : 0));
}

bool finishForensics (AnalyzerSet& set, std::uint8_t kind, ObservationStore& store, AnalyzerFinishState& state,
                      const AnalysisFormat& format, const AnalysisSettings& settings) noexcept
{
    switch (static_cast<AnalysisKind> (kind))
    {
        case AnalysisKind::lowEnd120:
            finishLowEnd (set, store, state);
            return true;
        // Both are finished and recorded by `finishLowEnd` under `lowEnd120`, so they have no
        // finish of their own here.
        case AnalysisKind::lowEnd120Second:
        case AnalysisKind::lowEnd150:
            tuningTrap();
        case AnalysisKind::forensics:
        {
            ForensicsAnalyzer& a = expect (set.forensics());
            a.finish();
            recordForensicReadings (store, a, state.declaredBits);
            return true;
        }
        case AnalysisKind::stereo:
            // The columns are recorded without a finish call; the stereo sums come from the
            // finishing state instead of the analyser.
            recordStereoReadings (store, expect (set.stereoColumns()), state.stereo, format);
            return true;
        case AnalysisKind::stereoBursts:
        {
            StereoBurstAnalyzer& a = expect (set.stereoBursts());
            a.finish();
            recordBurstReadings (store, a);
            return true;
        }
        case AnalysisKind::crest:
        {
            CrestAnalyzer& a = expect (set.crest());
            a.finish();
            recordCrestReadings (store, a, settings.crest, format.frames);
            return true;
        }
        case AnalysisKind::hum:
        {
            HumAnalyzer& a = expect (set.hum());
            a.finish();
            recordHumReadings (store, a);
            return true;
        }
        case AnalysisKind::tempo:
        {
            TempoAnalyzer& a = expect (set.tempo());
            // The only kind here that may need several calls. While `finishStep` returns false
            // nothing is recorded and the caller has to call again; if it returns false twice and
            // then true, the readings are written once, on the third call.
            if (! a.finishStep())
                return false;
            recordTempoReadings (store, a, format.sampleRate, format.frames);
            return true;
        }
        default:
            return true;
    }
}

bool analyzerRows (AnalyzerSet& set, std::uint8_t kind, ObservationStore& store, AnalyzerRowState& state) noexcept
{
    // A reference, so an exporter's progress lasts from one call to the next. The same cursor
    // serves every kind and is not reset here, so the rows of two kinds must not be exported in
    // turns.
    std::uint64_t& cursor = state.rowCursor;
    switch (static_cast<AnalysisKind> (kind))
    {
        case AnalysisKind::lowEnd120:
        case AnalysisKind::lowEnd120Second:
        case AnalysisKind::lowEnd150:
            return exportLowEndRows (expect (set.lowEnd (kind)), store, cursor);
        case AnalysisKind::forensics:
            return exportMeanPowerRows (expect (set.forensics()), store, cursor);
        case AnalysisKind::stereo:
            return exportStereoRows (expect (set.stereoColumns()), store, cursor);
        case AnalysisKind::stereoBursts:
            return exportBurstRows (expect (set.stereoBursts()), store, cursor);
        case AnalysisKind::crest:
            // Besides the cursor, the crest export gets the count and sum of the programme blocks,
            // which stay in the row state after the rows are done.
            return exportCrestRows (expect (set.crest()), store, cursor, state.crestCount, state.crestSum);
        case AnalysisKind::hum:
            return exportHumRows (expect (set.hum()), store, cursor);
        case AnalysisKind::tempo:
            return exportTempoRows (expect (set.tempo()), store, cursor);
        default:
            // A kind without rows counts as done at once, whereas `feedAnalyzers` traps on a kind
            // it does not know.
            return true;
    }
}
} // namespace vantrel::session

/*
 * Delivers a source as it is, without a gain search, either as a plain copy or by converting the
 * rate, running the chain over the result and checking the peak. Each step does at most a budget's
 * worth of work per call, returns `goOn` while more is to come, and moves `e.state` on when its
 * part is complete. The converting route works in place in the output buffers, so its steps depend
 * on running in order: resample, chain pass, quantise and measure, then loudness if a meter is
 * wanted. Both routes end by filling `e.results`.
 */
#include "core/engine/EngineSteps.h"

#include "core/analysis/Observation.h"
#include "core/engine/FinalPeakCheck.h"
#include "core/engine/LoudnessSteps.h"
#include "core/engine/QuantiseToBits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::session::detail
{
namespace
{
/** The source analysis' reading of `name` when it is present and valid (the last of that name
    decides), else an invalid one. */
HeadlineReading namedReading (const MasterEngine& e, std::string_view name) noexcept
{
    HeadlineReading found;
    if (e.job == nullptr || e.job->sourceReadingsPresent == 0 || e.job->sourceReadings == nullptr)
        return found;
    const auto scan = [&found, name] (const Observation* readings, std::uint64_t count)
    {
        for (std::uint64_t i = 0; readings != nullptr && i < count; ++i)
        {
            const Observation& o = readings[i];
            if (o.name == name)
                found = o.valid != 0 && std::isfinite (o.value) ? HeadlineReading { o.value, 1 } : HeadlineReading {};
        }
    };
    // The trace readings are scanned second, so they win over the plain ones. A later reading that
    // is invalid also replaces an earlier valid one.
    scan (e.job->sourceReadings, e.job->sourceReadingCount);
    scan (e.job->sourceTraceReadings, e.job->sourceTraceReadingCount);
    return found;
}

/** The final check of an as-is delivery with gain, once it has recorded the master: its readings
    become the engine's result record, as the plain copy's do. Without a meter on the delivery the
    loudness is the source's moved by the gain; the loudness range is the source's for a plain gain
    and is left to be measured when the limiter was pushed. */
std::int32_t recordedAsIs (MasterEngine& e, std::int32_t answer) noexcept
{
    const FinalPeakCheck& c = e.finalCheck;
    // A check that failed, is still going or has recorded nothing passes its answer on and leaves
    // the result record untouched.
    if (answer != done || c.recorded == 0)
        return answer;
    SearchEndResults& h = e.results;
    h.target = e.plan.aim;
    h.ceiling = e.plan.ceiling;
    h.route = e.plan.asIsKind;
    h.headline = {};
    // A source at -20 LUFS delivered with 6 dB of gain is taken to be at -14 LUFS when no measured
    // loudness exists.
    const double loudness = std::isfinite (c.loudness) ? c.loudness : e.plan.sourceLufs + c.resultGainDb;
    if (std::isfinite (loudness))
        h.headline[SearchEndResults::loudness] = { loudness, 1 };
    if (std::isfinite (c.resultGainDb))
        h.headline[SearchEndResults::gainApplied] = { c.resultGainDb, 1 };
    if (std::isfinite (c.truePeakDb))
        h.headline[SearchEndResults::truePeak] = { c.truePeakDb, 1 };
    // The ratio needs both numbers: a true peak of -1 dBTP at -14 LUFS gives 13. Otherwise it
    // stays invalid from the clearing above, and the status below follows from that.
    if (std::isfinite (c.truePeakDb) && std::isfinite (loudness))
        h.headline[SearchEndResults::peakToLoudness] = { c.truePeakDb - loudness, 1 };
    h.plrStatus = h.headline[SearchEndResults::peakToLoudness].valid != 0 ? MeasureReason::none : MeasureReason::tooShort;
    // Written as a negation so that a push that is not a number counts as no push.
    if (! (c.pushDb > 0.0))
        h.headline[SearchEndResults::loudnessRange] = namedReading (e, "lraLu");
    h.rangeStatus = h.headline[SearchEndResults::loudnessRange].valid != 0 ? MeasureReason::none : MeasureReason::tooShort;
    h.readingsValid = h.headline[SearchEndResults::loudness].valid;
    h.readingsStatus = h.readingsValid != 0 ? MeasureReason::none : MeasureReason::tooShort;
    h.withinCeiling = c.withinCeiling;
    h.delivered = c.delivered;
    return answer;
}
} // namespace

std::int32_t copyStep (MasterEngine& e, std::int64_t budget) noexcept
{
    // An empty source, or a call after the last frame, gives no frames to copy and falls through
    // to the results.
    const std::int64_t n = std::min (budget, e.sourceFrames - e.work.copiedFrames);
    if (n > 0)
    {
        for (std::int32_t c = 0; c < e.channels; ++c)
        {
            const float* from = e.inputs[static_cast<std::size_t> (c)];
            float* to = e.outputs[static_cast<std::size_t> (c)];
            if (from == nullptr || to == nullptr)
                return fail (e);
            std::memcpy (to + e.work.copiedFrames, from + e.work.copiedFrames, static_cast<std::size_t> (n) * sizeof (float));
        }
        // Advanced only after all channels are copied, so they share one position and the next
        // call goes on from there.
        e.work.copiedFrames += n;
    }
    if (e.work.copiedFrames < e.sourceFrames)
        return goOn;

    SearchEndResults& h = e.results;
    h.target = e.plan.aim;
    h.ceiling = e.plan.ceiling;
    h.route = e.plan.asIsKind;
    h.headline = {};
    h.headline[SearchEndResults::loudness] = { e.plan.sourceLufs, 1 };
    h.headline[SearchEndResults::gainApplied] = { 0.0, 1 };
    // The samples are unchanged, so the source's own readings hold for the delivery. Without a
    // valid true peak, that reading and the peak to loudness ratio both stay invalid.
    const HeadlineReading truePeak = namedReading (e, "truePeakDb");
    if (truePeak.valid != 0)
    {
        h.headline[SearchEndResults::truePeak] = truePeak;
        h.headline[SearchEndResults::peakToLoudness] = { truePeak.value - e.plan.sourceLufs, 1 };
    }
    h.headline[SearchEndResults::loudnessRange] = namedReading (e, "lraLu");
    h.readingsValid = 1;
    h.withinCeiling = 1;
    h.delivered = 1;
    unchangedSourceGrade (static_cast<std::int32_t> (e.sourceRate), e.sourceFrames, e.store.grade);
    e.state = EngineState::finished;
    return done;
}

std::int32_t resampleStep (MasterEngine& e, std::int64_t budget) noexcept
{
    // Adopted only when the resampler is not prepared or is bound to another converter. Later
    // calls skip this and keep the progress made so far.
    if ((e.resampler.prepared == 0 || e.resampler.bound != &e.converter) && ! e.resampler.adopt (e.converter))
        return fail (e);
    // 0 means more work is left and 1 means finished; any other answer ends the run as failed.
    const int r = e.resampler.step (budget, nullptr);
    if (r == 0)
        return goOn;
    if (r != 1)
        return fail (e);
    // The converted output is the chain pass's input; the pass writes behind where it reads.
    e.resampler.prepared = 0;
    if (! e.feeder.begin (e, e.outputs.data(), e.outputs.data(), e.channels, e.outFrames, e.taps))
        return fail (e);
    e.state = EngineState::convertPass;
    return goOn;
}

std::int32_t convertPassStep (MasterEngine& e, std::int64_t budget) noexcept
{
    const std::int32_t r = e.feeder.feed (e, e.chain, budget, e.feeder.frames, nullptr);
    if (r == 0)
        return goOn;
    // An answer of 1 is accepted only if the feeder also says that it was running and has
    // finished.
    if (r != 1 || e.feeder.running == 0 || e.feeder.finished == 0)
        return fail (e);
    e.feeder.running = 0;
    // The measuring step counts its frames from 0 and takes its peak from this delivery alone, so
    // both are reset before the state changes.
    e.work.finishingFrames = 0;
    e.measures.truePeak.reset();
    e.state = EngineState::convertMeasure;
    return goOn;
}

std::int32_t convertMeasureStep (MasterEngine& e, std::int64_t budget) noexcept
{
    const std::int64_t position = e.work.finishingFrames;
    const auto n = static_cast<std::int32_t> (std::min ({ budget, mostFrames, static_cast<std::int64_t> (e.outFrames) - position }));
    if (n > 0)
    {
        // The samples are rounded to the output depth in place before they are measured, so the
        // readings describe what is delivered, rounding included. Each frame passes here once, as
        // `finishingFrames` moves on by the same count.
        for (std::int32_t c = 0; c < e.channels; ++c)
        {
            float* row = e.outputs[static_cast<std::size_t> (c)] + position;
            for (std::int32_t i = 0; i < n; ++i)
                row[i] = quantiseToBits (row[i], e.outputBits);
        }
        const auto rows = outputsFrom (e, position);
        if (! e.measures.truePeak.process (rows.data(), e.channels, n)
            || (e.plan.meterWanted != 0 && ! e.measures.loudness.process (rows.data(), e.channels, n)))
            return fail (e);
        e.work.finishingFrames += n;
    }
    if (e.work.finishingFrames < e.outFrames)
        return goOn;
    // The maximum is brought up to date before the final check runs on it. Without a meter the
    // check ends the route here and the loudness comes from the source and the gain.
    e.measures.truePeak.updateMax();
    if (e.plan.meterWanted == 0)
        return recordedAsIs (e, finalPeakCheck (e));
    e.measures.loudness.resetIntegration();
    e.state = EngineState::convertLoudness;
    return goOn;
}

std::int32_t convertLoudnessStep (MasterEngine& e, std::int64_t budget) noexcept
{
    double loudness = nan;
    std::int32_t walked = 0;
    // At least one block is walked even on a budget of 0, so the step always moves on; a budget of
    // 1000 is held to 256.
    const auto blocks = static_cast<std::int32_t> (std::clamp<std::int64_t> (budget, 1, 256));
    if (! gatedLoudnessStep (e.measures.loudness, blocks, loudness, walked))
        return goOn;
    // Stored before the final check is called, which is the last work of this route.
    e.finalCheck.levelReading = loudness;
    return recordedAsIs (e, finalPeakCheck (e));
}
} // namespace vantrel::session::detail

/*
 * Drives the loudness, wave and clip meters over one audio source in a single forward pass. Each
 * turn of the loop fills one block, feeds it to the meters, reports progress and then either
 * finishes or closes the block. A block that stays short marks the end of the source. Every early
 * exit goes through the same failure helper, and memory running out is turned into a failed run
 * instead of an exception.
 */
#include "core/measure/MeasureSource.h"

#include "core/measure/ClipCounter.h"
#include "core/measure/LoudnessMeter.h"
#include "core/measure/MeterLimits.h"
#include "core/measure/WaveTraceMeter.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <new>
#include <vector>

namespace tamblet
{
namespace
{
const char* const tooLongText = "the meters cannot hold a programme this long";

MeterRun failed (MeterRun::Kind kind, std::string message, std::int64_t framesRead = 0)
{
    MeterRun run;
    run.kind = kind;
    run.message = std::move (message);
    run.framesRead = framesRead;
    return run;
}

MeterRun runMeters (std::atomic<bool>& flag, AudioSource& source, AnalysisObserver* observer, WaveTrace trace)
{
    const SourceFormat format = source.format();
    // Checked before anything is sized from the format, so the block length and buffers below come
    // from a rate and channel count in range.
    if (! metersTake (format.sampleRate, format.channels))
        return failed (MeterRun::Kind::formatRefused, meterLimitsText (format));

    LoudnessMeter loudness;
    if (! loudness.prepare (format.sampleRate, format.channels, format.frames, format.roles))
        return failed (MeterRun::Kind::tooLong, tooLongText);
    const bool drawn = trace == WaveTrace::drawn;
    vantrel::session::WaveTraceMeter wave;
    // Prepared with a length of 0 when no trace is drawn, because stepFrames() is still read below
    // for the column duration.
    if (! wave.prepare (format.sampleRate, format.channels, drawn ? format.frames : 0))
        return failed (MeterRun::Kind::formatRefused, meterLimitsText (format));
    vantrel::session::ClipCounter clips;
    clips.prepare (format.channels);

    // Rounds 10 ms to whole frames first and then takes ten of them, so a block is always a
    // multiple of ten frames: 11025 Hz gives 110.25, rounded to 110, and a block of 1100.
    const int block = 10 * static_cast<int> (std::max<std::int64_t> (1, vantrel::session::portable::roundHalfAway (format.sampleRate * 0.01)));
    std::vector<std::vector<float>> buffers (static_cast<size_t> (format.channels), std::vector<float> (static_cast<size_t> (block), 0.0f));
    std::vector<float*> channels (buffers.size());
    std::vector<float*> cursor (buffers.size());
    for (size_t c = 0; c < buffers.size(); ++c)
        channels[c] = buffers[c].data();

    std::int64_t done = 0;
    std::int64_t lastPercent = -1;
    // Requires a positive length because the percentage below divides by it.
    const bool observing = observer != nullptr && format.frames > 0;
    const double waveColumnSeconds = wave.stepFrames() / format.sampleRate;

    for (;;)
    {
        if (flag.load() || (observer != nullptr && observer->stopRequested()))
            return failed (MeterRun::Kind::cancelled, "cancelled");

        int filled = 0;
        while (filled < block)
        {
            // A read may deliver less than was asked for, so the write positions are rebuilt from
            // the fixed channel starts plus what is already filled.
            for (size_t c = 0; c < channels.size(); ++c)
                cursor[c] = channels[c] + filled;
            const int n = source.read (cursor.data(), block - filled);
            if (n < 0)
                return failed (MeterRun::Kind::readFailure, "the source failed to read after " + std::to_string (done) + " frames", done);
            if (n == 0)
                break;
            filled += n;
        }

        if (filled > 0)
        {
            loudness.process (channels.data(), filled);
            if (drawn)
                wave.process (channels.data(), filled);
            clips.process (channels.data(), filled);
        }
        done += filled;

        if (observing)
        {
            // Integer division gives whole percents, and the cap holds when a source delivers more
            // than it declared. With 1000000 frames and blocks of 4410, the first two blocks both
            // give 0 and only the first is reported; the third gives 1.
            const std::int64_t percent = std::min<std::int64_t> (100, done * 100 / format.frames);
            if (percent > lastPercent)
            {
                observer->progress (static_cast<double> (percent) / 100.0);
                lastPercent = percent;
                if (observer->wantsPartial())
                {
                    LoudnessReport partial;
                    loudness.snapshot (partial);
                    // The partial report carries the declared length of the whole programme, not
                    // the part measured so far.
                    partial.seconds = static_cast<double> (format.frames) / format.sampleRate;
                    if (drawn)
                        partial.waveColumns = wave.completedColumns();
                    partial.waveColumnSeconds = waveColumnSeconds;
                    observer->partial (std::move (partial));
                }
            }
        }

        // Reading stopped before the block was full, so the source has ended. A length that is an
        // exact multiple of the block takes one more pass with nothing filled and ends here too.
        if (filled < block)
        {
            MeterRun run;
            // Uses the frames that really arrived, which may differ from the declared length.
            run.report = loudness.finish (done);
            if (drawn)
                run.report.waveColumns = wave.points();
            run.report.waveColumnSeconds = waveColumnSeconds;
            run.report.clipRuns = clips.count();
            run.report.brokenStream = source.damaged();
            // Damage is noted in the report; the run still ends as done.
            run.report.damaged = run.report.nonFinite || run.report.brokenStream;
            return run;
        }
        // Reached by full blocks only; a short last block goes straight to finish().
        loudness.closeBlock();
    }
}
} // namespace

MeterRun measureSource (std::atomic<bool>& flag, AudioSource& source, AnalysisObserver* observer, WaveTrace trace)
{
    flag.store (false);
    try
    {
        return runMeters (flag, source, observer, trace);
    }
    catch (const std::bad_alloc&)
    {
        // The stores are sized from what the source declares; when even the audio that really
        // arrives cannot be held, the programme is too long for this machine's memory.
        return failed (MeterRun::Kind::tooLong, tooLongText);
    }
}
} // namespace tamblet

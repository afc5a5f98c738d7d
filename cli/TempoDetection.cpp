/*
 * Measures the tempo of an audio source by passing it block by block through the analyser.
 * detectFileTempo opens a path, calls detectTempo and turns its status into a failure text or a
 * result. detectTempo must prepare the analyser with a frame count before feeding it, and must run
 * its finishing steps to the end before tempoResult copies the readings. A source of unknown
 * length is therefore collected in memory first and fed from there, while one of known length is
 * read and fed in the same loop.
 */
#include "cli/TempoDetection.h"

#include "core/messages/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace tamblet::cli
{
namespace
{
using vantrel::session::TempoAnalyzer;

constexpr int blockFrames = 8192;

/** Ten times the tempo rounded half up, divided by ten. */
double roundTenth (double bpm)
{
    // For example 120.25 becomes 1202.5, then 1203 after adding the half and taking the floor, and
    // so 120.3.
    return std::floor (bpm * 10.0 + 0.5) / 10.0;
}

/** Turns the samples that are not numbers into silence, as the meters read them, and says
    whether there were any. */
bool silenceNonFinite (float* samples, int count)
{
    bool found = false;
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
        {
            samples[i] = 0.0f;
            found = true;
        }
    return found;
}

TempoDetection withStatus (TempoStatus status)
{
    TempoDetection detection;
    detection.status = status;
    return detection;
}
} // namespace

TempoDetection detectTempo (std::atomic<bool>& cancel, AudioSource& source, const TempoProgress& progress)
{
    // A cancel left over from an earlier run would otherwise stop this one at its first block. For
    // the same reason, a cancel set before this call is lost.
    cancel.exchange (false);

    const SourceFormat format = source.format();
    // Written as a negated comparison so that a NaN rate is refused too; NaN <= 0.0 would be false
    // and let it pass.
    if (format.channels <= 0 || ! (format.sampleRate > 0.0))
        return withStatus (TempoStatus::refused);
    const auto channels = static_cast<std::size_t> (format.channels);
    // The analyser's own planner refuses a rate, channel count or length before any buffer is
    // made, so a header that claims thousands of channels costs no block buffers.
    const vantrel::session::TempoSettings settings {};   // 60 to 180 BPM, windows of 6 s every 1.5 s
    // A negative frame count means the length is unknown. It is planned as 0 here, so for such a
    // source the real length is first judged by prepare, after reading.
    if (! vantrel::session::tempoFootprint (format.sampleRate, format.channels,
                                            format.frames < 0 ? 0 : static_cast<std::uint64_t> (format.frames), settings)
              .valid)
        return withStatus (TempoStatus::refused);

    std::vector<std::vector<float>> blocks (channels, std::vector<float> (blockFrames, 0.0f));
    std::vector<float*> blockPointers;
    // The outer vector must not be resized after this, as the pointers lead into the inner
    // buffers.
    for (auto& block : blocks)
        blockPointers.push_back (block.data());

    // A source that does not know its length is read whole, so the analyser can be sized for it.
    const bool readWhole = format.frames < 0;
    std::vector<std::vector<float>> whole;
    std::uint64_t length = readWhole ? 0 : static_cast<std::uint64_t> (format.frames);
    if (readWhole)
    {
        whole.resize (channels);
        for (;;)
        {
            if (cancel.load())
                return withStatus (TempoStatus::cancelled);
            const int n = source.read (blockPointers.data(), blockFrames);
            // A count above the request is treated as a failure as well, since using it would run
            // past the end of the block buffers.
            if (n < 0 || n > blockFrames)
                return withStatus (TempoStatus::readFailed);
            if (n == 0)
                break;
            try
            {
                // Appends only the n frames just read; the rest of each block still holds older
                // samples.
                for (std::size_t c = 0; c < channels; ++c)
                    whole[c].insert (whole[c].end(), blocks[c].begin(), blocks[c].begin() + n);
            }
            catch (const std::bad_alloc&)
            {
                // Longer than this computer can hold: too long for the detector.
                return withStatus (TempoStatus::refused);
            }
        }
        // Every channel was given the same n frames each time, so the first one stands for all of
        // them.
        length = whole[0].size();
    }

    TempoAnalyzer analyser;
    analyser.requested = settings;
    if (! analyser.prepare (format.sampleRate, format.channels, length))
        return withStatus (TempoStatus::refused);

    std::vector<const float*> pointers (channels, nullptr);
    std::uint64_t done = 0;
    bool nonFinite = false;
    // With a length of 0 the loop is skipped, so the progress division below never divides by
    // zero.
    while (done < length)
    {
        if (cancel.load())
            return withStatus (TempoStatus::cancelled);

        // The last block is cut to what remains, so the analyser is not fed more than it was
        // prepared for: 20000 frames go in as 8192, 8192 and 3616.
        auto n = static_cast<int> (std::min<std::uint64_t> (length - done, blockFrames));
        if (readWhole)
        {
            for (std::size_t c = 0; c < channels; ++c)
            {
                // The call stands to the left of || on purpose. The other way round, the first hit
                // would short-circuit the remaining calls and leave later non-finite samples in
                // the audio.
                nonFinite = silenceNonFinite (whole[c].data() + done, n) || nonFinite;
                pointers[c] = whole[c].data() + done;
            }
        }
        else
        {
            const int read = source.read (blockPointers.data(), n);
            if (read < 0 || read > n)
                return withStatus (TempoStatus::readFailed);
            if (read == 0)
                break;   // the reader ended early: the analysis finishes with what it has
            // A short read is not an error: the analyser gets what came, and the next round asks
            // for more.
            n = read;
            for (std::size_t c = 0; c < channels; ++c)
            {
                nonFinite = silenceNonFinite (blockPointers[c], n) || nonFinite;
                pointers[c] = blockPointers[c];
            }
        }

        // The analyser splits the block at its onset-frame boundaries and refuses what does not fit.
        if (! analyser.feed (pointers.data(), format.channels, n))
            return withStatus (TempoStatus::refused);

        // Counts the frames really fed, not those asked for. After the first 8192 of 20000 frames,
        // progress reports 0.4096.
        done += static_cast<std::uint64_t> (n);
        if (progress)
            progress (static_cast<double> (done) / static_cast<double> (length));
    }

    // finishStep is called until it returns true; only then are the analyser's readings taken.
    for (bool first = true; ! analyser.finishStep(); first = false)
    {
        // Each step is bounded, so a cancel is seen however long the track.
        if (! first && cancel.load())
            return withStatus (TempoStatus::cancelled);
    }

    TempoDetection detection;
    detection.status = TempoStatus::done;
    detection.result = tempoResult (analyser, format.sampleRate);
    detection.result.nonFinite = nonFinite;
    // Asked after the reading is over, so that damage met on the way is included.
    detection.result.brokenStream = source.damaged();
    return detection;
}

// Copies plain readings only. The nonFinite and brokenStream flags are known to the reading loop,
// not to the analyser, so detectTempo sets them afterwards.
TempoResult tempoResult (const vantrel::session::TempoAnalyzer& analyser, double sampleRate)
{
    TempoResult result;
    // Uses the frames fed, not the length announced: 441000 frames at 44100 Hz give 10 s, even if
    // the source promised more.
    result.seconds = static_cast<double> (analyser.pushed) / sampleRate;
    const auto& headline = analyser.headline;
    result.determined = headline.known != 0;
    result.tempo = headline.bpm;
    result.confidence = headline.confidence;
    switch (headline.label)
    {
        case 1: result.confidenceLabel = "low"; break;
        case 2: result.confidenceLabel = "medium"; break;
        case 3: result.confidenceLabel = "high"; break;
        // Any other code lands here, so the label is never left empty.
        default: result.confidenceLabel = "undetermined"; break;
    }
    // The clamp bounds the array index: a negative count adds nothing, and a count above 2 still
    // reads only two entries.
    for (int i = 0; i < std::clamp (headline.alternativeCount, 0, 2); ++i)
        result.alternatives.push_back (headline.alternatives[i]);
    result.beatPeriod = headline.beatPeriodSeconds;
    result.firstBeat = headline.beatOffsetSeconds;
    result.varies = analyser.varies != 0;
    // Without a known range both optionals stay empty, and the report then leaves out its Range
    // line.
    if (analyser.rangeKnown != 0)
    {
        result.rangeLow = analyser.rangeLowBpm;
        result.rangeHigh = analyser.rangeHighBpm;
    }
    result.wholeTrackTempo = analyser.wholeTrack.bpm;
    if (analyser.wholeCandidates != nullptr)
    {
        for (int i = 0; i < std::clamp (analyser.keptCandidates, 0, 5); ++i)
            result.candidates.push_back ({ roundTenth (analyser.wholeCandidates[i].bpm), analyser.wholeCandidates[i].score });
    }
    return result;
}

TempoReport detectFileTempo (SourceFactory& factory, const std::string& path, std::atomic<bool>& cancel,
                             const TempoProgress& progress)
{
    TempoReport report;
    report.file = path;
    OpenedSource opened = factory.open (path);
    if (opened.source == nullptr)
    {
        // The failure must not be empty here, because callers take an empty one as success.
        report.failure = opened.error.empty() ? std::string ("the file could not be read") : opened.error;
        return report;
    }
    TempoDetection detection = detectTempo (cancel, *opened.source, progress);
    // The result is filled for done alone; the other statuses leave it at its defaults.
    switch (detection.status)
    {
        case TempoStatus::done: report.result = std::move (detection.result); break;
        case TempoStatus::readFailed: report.failure = "the file could not be read to its end"; break;
        case TempoStatus::refused: report.failure = "the tempo detector does not take this file's rate or length"; break;
        case TempoStatus::cancelled: report.failure = "cancelled"; break;
    }
    return report;
}

std::string tempoHeadline (const TempoResult& result)
{
    // Both conditions are needed, so that a NaN tempo is never printed as a number.
    if (result.determined && std::isfinite (result.tempo))
        return vantrel::session::formatFixed (result.tempo, 1) + " BPM";
    return "no steady beat found";
}
} // namespace tamblet::cli

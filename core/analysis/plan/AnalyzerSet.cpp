/*
 * Makes, hands out and frees the session's analysers. The first prepare that gets past the check
 * of the kind ties the set to the plan's settings and the source format, and later calls must
 * bring the same ones. prepare hands on to build, which picks the slot and the set-up for the
 * kind, and fill then makes the object and takes it away again if the set-up refuses. drop undoes
 * one kind, slot and budget together, but leaves the set tied to its plan and format.
 */
#include "core/analysis/plan/AnalyzerSet.h"

#include "core/analysis/AnalysisItem.h"
#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/ForensicsAnalyzer.h"
#include "core/analysis/HumAnalyzer.h"
#include "core/analysis/LowEndAnalyzer.h"
#include "core/analysis/StereoBurstAnalyzer.h"
#include "core/analysis/StereoColumns.h"
#include "core/analysis/TempoAnalyzer.h"
#include "core/analysis/plan/AnalysisPlan.h"
#include "core/measure/ClipRunAnalyzer.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/measure/LoudnessTraces.h"

#include <algorithm>
#include <limits>
#include <new>

namespace vantrel::session
{
namespace
{
// Fills an empty slot with an analyser in its default state and sets it up; a set-up that
// refuses, or memory that cannot be had, leaves the slot empty. A filled slot is never set up
// again.
template <typename T, typename SetUp>
bool fill (std::unique_ptr<T>& slot, SetUp&& setUp) noexcept
{
    if (slot != nullptr)
        return true;
    // The nothrow form turns a failed allocation of the object into a null slot, which can be
    // reported as false from a noexcept function.
    slot.reset (new (std::nothrow) T());
    if (slot == nullptr || ! setUp (*slot))
    {
        // A refused analyser must go at once: left in the slot, it would pass for a ready one on
        // the next call, which returns true for a filled slot.
        slot.reset();
        return false;
    }
    return true;
}
} // namespace

AnalyzerSet::AnalyzerSet() = default;
// Defined here, where the analysers' headers are included: unique_ptr needs the complete types to
// delete them, and the set's own header only declares them.
AnalyzerSet::~AnalyzerSet() = default;

bool AnalyzerSet::prepare (std::uint8_t kind, const AnalysisFormat& format, const AnalysisPlan& plan,
                           std::uint8_t withSpectrum) noexcept
{
    // The range test has to come first, because kind then indexes the plan's entries and, further
    // down, the 14 budgets.
    if (kind >= 14 || plan.entries[kind].canRun == 0)
        return false;

    // The settings alone decide the fingerprint, so two plans made alike are the same plan.
    const std::uint64_t fingerprint = fingerprintAnalysis (0, plan.settings, 0, {}, {});
    // On the first call prepared is still 0 and nothing is compared. Afterwards a differing plan
    // or format is turned away before anything in the set changes.
    if (prepared != 0
        && (fingerprint != planFingerprint || format.frames != frames || format.sampleRate != sampleRate
            || format.channels != channels))
        return false;

    // Stored before the analyser is built, so the set stays tied to this plan and format even when
    // build then returns false.
    planFingerprint = fingerprint;
    frames = format.frames;
    sampleRate = format.sampleRate;
    channels = format.channels;
    prepared = 1;

    const bool ok = build (kind, static_cast<double> (format.sampleRate), format.channels, plan, withSpectrum, format);
    // The budget is assigned, not added, so preparing a ready kind again does not count it twice:
    // 100000 planned bytes book 108192 after one call and after two.
    if (ok)
        budgets[kind] = plan.entries[kind].memoryBytes + 8192;
    return ok;
}

bool AnalyzerSet::build (std::uint8_t kind, double rate, std::uint32_t channelCount, const AnalysisPlan& plan,
                         std::uint8_t withSpectrum, const AnalysisFormat& format) noexcept
{
    // The cap keeps the signed count from turning negative: 4294967295 channels become 2147483647.
    const auto channelsGiven = static_cast<std::int32_t> (std::min<std::uint32_t> (channelCount, 0x7fffffff));
    switch (static_cast<AnalysisKind> (kind))
    {
        case AnalysisKind::loudness:
            return fill (meter, [&] (CoreLoudnessMeter& m)
            {
                // The 48000 stands in only for turning the duration into frames; the meter still
                // gets the rate as it came. Ten seconds at 44100 give 441000 frames, and a
                // negative duration gives 0.
                const double rateFactor = rate > 0.0 ? rate : 48000.0;
                return m.prepare (rate, channelsGiven, std::max (plan.settings.traces.durationSeconds, 0.0) * rateFactor);
            });
        case AnalysisKind::clipRuns:
            return fill (clips, [&] (ClipRunAnalyzer& c)
            {
                // A negative capacity becomes 0 before the cast, since -1 as an unsigned 64-bit
                // number would ask for the largest capacity there is.
                return c.prepare (rate, channelsGiven, static_cast<std::uint64_t> (std::max (plan.settings.runCapacity, 0)));
            });
        case AnalysisKind::traces:
            return fill (loudnessTraces, [&] (LoudnessTraces& t)
            {
                // The settings are copied in ahead of prepare, so that they are in place when it
                // runs; the other analysers with settings of their own follow the same order.
                t.settings = plan.settings.traces;
                return t.prepare (rate, plan.settings.blockFrames, channelsGiven);
            });
        case AnalysisKind::forensics:
            return fill (forensicsAnalyzer, [&] (ForensicsAnalyzer& f)
            {
                f.requested = plan.settings.forensics;
                return f.prepare (rate, plan.settings.blockFrames, channelsGiven);
            });
        case AnalysisKind::stereo:
            return fill (stereo, [&] (StereoColumns& c)
            {
                return c.prepare (channelsGiven, format.frames, plan.settings.stereoColumns);
            });
        case AnalysisKind::waveform:
            return fill (envelope, [&] (EnvelopeIndex& e)
            {
                return e.prepare (format.sampleRate, format.channels, format.frames);
            });
        case AnalysisKind::stereoBursts:
            return fill (bursts, [&] (StereoBurstAnalyzer& b)
            {
                b.settings = plan.settings.bursts;
                return b.prepare (rate, channelsGiven);
            });
        case AnalysisKind::lowEnd120:
        case AnalysisKind::lowEnd120Second:
        case AnalysisKind::lowEnd150:
        {
            // Kinds 3, 4 and 13 read the settings of the low end, the infra-low and the 150 Hz split.
            const int slot = kind == 3 ? 0 : (kind == 4 ? 1 : 2);
            // The spectrum choice is fixed when the slot is first filled. It is not part of what
            // prepare compares, so a later call with another withSpectrum returns true and changes
            // nothing until the kind is dropped.
            return fill (lowEnds[slot], [&] (LowEndAnalyzer& a)
            {
                a.settings = plan.settings.lowEnd[slot];
                return a.prepare (rate, channelsGiven, withSpectrum);
            });
        }
        case AnalysisKind::crest:
            return fill (crestAnalyzer, [&] (CrestAnalyzer& c)
            {
                c.requested = plan.settings.crest;
                // Frame counts beyond the signed 64-bit range are capped, so the cast cannot yield
                // a negative length.
                return c.prepare (rate, channelsGiven, static_cast<std::int64_t> (std::min<std::uint64_t> (format.frames, std::numeric_limits<std::int64_t>::max())));
            });
        case AnalysisKind::hum:
            return fill (humAnalyzer, [&] (HumAnalyzer& h)
            {
                h.requested = plan.settings.hum;
                return h.prepare (rate, plan.settings.blockFrames, channelsGiven);
            });
        case AnalysisKind::tempo:
            return fill (tempoAnalyzer, [&] (TempoAnalyzer& t)
            {
                t.requested = plan.settings.tempo;
                return t.prepare (rate, channelsGiven, format.frames);
            });
        default:
            // The excursions are the session's own work; the other kinds have no analyser in this build.
            return false;
    }
}

// Pointers the accessors gave out for this kind dangle afterwards. The kind may be prepared again
// and then starts from a new analyser; dropping an empty slot changes nothing but the budget.
void AnalyzerSet::drop (std::uint8_t kind) noexcept
{
    if (kind >= 14)
        return;
    budgets[kind] = 0;
    switch (static_cast<AnalysisKind> (kind))
    {
        case AnalysisKind::loudness: meter.reset(); break;
        case AnalysisKind::clipRuns: clips.reset(); break;
        case AnalysisKind::traces: loudnessTraces.reset(); break;
        case AnalysisKind::forensics: forensicsAnalyzer.reset(); break;
        case AnalysisKind::stereo: stereo.reset(); break;
        case AnalysisKind::waveform: envelope.reset(); break;
        case AnalysisKind::stereoBursts: bursts.reset(); break;
        case AnalysisKind::lowEnd120: lowEnds[0].reset(); break;
        case AnalysisKind::lowEnd120Second: lowEnds[1].reset(); break;
        case AnalysisKind::lowEnd150: lowEnds[2].reset(); break;
        case AnalysisKind::crest: crestAnalyzer.reset(); break;
        case AnalysisKind::hum: humAnalyzer.reset(); break;
        case AnalysisKind::tempo: tempoAnalyzer.reset(); break;
        default: break;
    }
}

// The slot order 0, 1, 2 for kinds 3, 4 and 13 must agree with the one in build and drop.
LowEndAnalyzer* AnalyzerSet::lowEnd (std::uint8_t kind) const noexcept
{
    return kind == 3 ? lowEnds[0].get() : kind == 4 ? lowEnds[1].get() : kind == 13 ? lowEnds[2].get() : nullptr;
}

// Counts the planned budgets, not what the analysers really allocated. With no kind prepared the
// result is just the size of the set itself.
std::uint64_t AnalyzerSet::footprint() const noexcept
{
    std::uint64_t total = sizeof (AnalyzerSet);
    for (const std::uint64_t b : budgets)
        total += b;
    return total;
}
} // namespace vantrel::session

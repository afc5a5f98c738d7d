#include "cli/MixCheck.h"

#include "cli/SourceReading.h"
#include "core/jobs/MachineMemory.h"
#include "core/jobs/MasterJob.h"
#include "core/messages/MasterMessages.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/session/CreateSession.h"
#include "core/session/SessionReport.h"
#include "core/tuning/RefusalCode.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace tamblet::cli::check
{
namespace
{
using namespace vantrel::session;

/** Frees a session report however the check ends. */
struct ReportHolder
{
    SessionReport report;
    ~ReportHolder() { destroySessionReport (report); }
};

/** A session's failure message in English, empty when it renders to nothing. */
std::string englishText (const StoredMessage& message)
{
    std::vector<std::string> texts;
    appendEnglishTexts (texts, { &message, 1 });
    return texts.empty() ? std::string() : texts.front();
}

/** True when the report holds at least one graded finding: what the session could check of a
    source it cannot analyse (one too short or silent for the loudness) is still worth saying. */
bool anyGraded (const SessionReport& report)
{
    for (std::size_t kind = 0; kind < findingKindCount; ++kind)
        if (findingSlot (report.findings, static_cast<FindingKind> (kind)).state != FindingState::notGraded)
            return true;
    return false;
}

void takeFindings (MixCheckResult& result, const SessionReport& report)
{
    for (std::size_t kind = 0; kind < findingKindCount; ++kind)
    {
        const auto k = static_cast<FindingKind> (kind);
        result.findings.push_back (makeCheckedFinding (k, findingSlot (report.findings, k)));
    }
}
} // namespace

MixCheckResult runMixCheck (const brimvale::SourceAudio& audio, const std::atomic<bool>& cancel,
                            const CheckProgress& progress)
{
    MixCheckResult result;
    // The core works in the default environment, whatever a host thread may have set.
    std::fesetenv (FE_DFL_ENV);

    CreateSessionResult created = createSession();
    if (created.status != CreateStatus::made || created.session == nullptr)
    {
        result.failure = "the mastering session could not be made";
        return result;
    }
    Session& session = *created.session;
    // The check's session sizes its work against what this machine can give, as a master's does.
    session.limits.memoryLimitBytes = brimvale::sessionMemoryLimit (brimvale::sampleBytes (audio.channels));

    // Loaded as a master job loads its source: the shortest channel bounds the frames.
    const std::vector<const float*> pointers = brimvale::channelPointers (audio);
    const SessionRequest load = brimvale::loadSourceRequest (audio, pointers, 1);
    // The session outlives nothing of the caller's: it reads the samples where they lie, owning
    // none of them.
    session.lendingSource = std::shared_ptr<const void> (std::shared_ptr<const void> {}, &audio);
    const SessionResult answer = session.apply (load);
    session.lendingSource.reset();
    if (answer.code != notRejected)
    {
        // The session says why (a sample that is not a number, a channel count it does not take,
        // a name that is no UTF-8), in the words a master of the same file gives.
        result.failure = brimvale::describeRefusal (answer, load, true, static_cast<double> (session.limits.memoryLimitBytes));
        return result;
    }
    // Digital silence long enough to be measured has nothing to check: said at once, not after
    // its analysis (a shorter file gets its findings, "too short" among them).
    if (static_cast<double> (load.load.frames) >= 0.4 * audio.sampleRate && isSilent (audio))
    {
        result.failure = "the file is silent: there is nothing to check";
        return result;
    }

    double last = 0.0;
    std::string sessionFailure;
    while (session.state != SessionState::analysed)
    {
        if (cancel.load())
        {
            result.failure = "cancelled";
            return result;
        }
        const RunResult run = session.run (16);
        const double base = session.state == SessionState::measuring ? 0.0 : 0.5;
        for (std::uint32_t i = 0; i < session.eventCount(); ++i)
        {
            const SessionEvent& event = session.events()[i];
            if (event.kind == EventKind::failed && sessionFailure.empty())
                sessionFailure = englishText (event.failure);
            if (event.kind != EventKind::progress || std::isnan (event.status.fraction))
                continue;
            const double p = std::clamp (event.status.fraction, 0.0, 1.0) * 0.5 + base;
            if (progress && p > last)
            {
                progress (p);
                last = p;
            }
        }
        if (run.idle != 0 && session.state != SessionState::analysed)
        {
            if (! sessionFailure.empty())
            {
                result.failure = sessionFailure;
                return result;
            }
            // A source too short or too quiet for the loudness is never analysed, but the findings
            // its format and measurement give (too short, silence at the edges) are graded and
            // the others say why they were not measured.
            ReportHolder stopped { session.report() };
            if (! anyGraded (stopped.report))
            {
                result.failure = "the measurement stopped before its end";
                return result;
            }
            takeFindings (result, stopped.report);
            break;
        }
    }
    if (progress && last < 1.0)
        progress (1.0);

    if (result.findings.empty())
    {
        ReportHolder holder { session.report() };
        takeFindings (result, holder.report);
    }
    return result;
}

CheckedMix checkFile (const std::string& path, const std::atomic<bool>& cancel, const CheckProgress& progress)
{
    CheckedMix mix;
    mix.file = path;
    std::string error;
    const std::shared_ptr<const brimvale::SourceAudio> audio = readSource (path, error);
    if (audio == nullptr)
    {
        mix.failure = error.empty() ? std::string ("the file could not be read") : error;
        return mix;
    }
    mix.sourceDamage = sourceDamageText (*audio);
    if (cancel.load())
    {
        mix.failure = "cancelled";
        return mix;
    }

    std::vector<const float*> pointers;
    for (const auto& channel : audio->channels)
        pointers.push_back (channel.data());
    PcmSource source (audio->sampleRate, pointers,
                      audio->channels.empty() ? 0 : static_cast<std::int64_t> (audio->channels[0].size()));
    // The meters are not cancelled: a measurement of audio in memory is short beside the analysis.
    std::atomic<bool> meterCancel { false };
    MeterRun measured = measureSource (meterCancel, source, nullptr);
    if (measured.kind == MeterRun::Kind::done)
        mix.loudness = std::move (measured.report);
    if (progress)
        progress (0.1);

    MixCheckResult checked = runMixCheck (*audio, cancel, progress ? CheckProgress ([&progress] (double p) {
        progress (0.1 + 0.9 * p);
    }) : CheckProgress {});
    mix.findings = std::move (checked.findings);
    mix.engineFailure = std::move (checked.failure);
    if (! mix.engineFailure.empty())
        mix.failure = mix.engineFailure;
    return mix;
}
} // namespace tamblet::cli::check

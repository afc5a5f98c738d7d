#include "core/jobs/MasterJob.h"
#include "core/jobs/MasterShortfall.h"
#include "core/jobs/MeasuredSource.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/messages/CoreTexts.h"
#include "core/session/FloatEnvironment.h"

#include "tests/jobs/support/PoolObserver.h"
#include "tests/session/work/WorkSources.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

/** Every call an observer received, in order, with the thread it came on. */
class Recorder final : public MasterObserver
{
public:
    struct Call
    {
        std::string what;
        std::thread::id thread;
    };

    void progress (const MasterProgress& p) override
    {
        std::function<void (const MasterProgress&)> hook;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            calls.push_back ({ "progress", std::this_thread::get_id() });
            progresses.push_back ({ p, mastered_ });
            hook = onProgress;
        }
        if (hook)
            hook (p);
    }
    void mastered (MasterResult r) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back ({ "mastered", std::this_thread::get_id() });
        mastered_ = true;
        master = std::move (r);
    }
    void settled (SettledResult r) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back ({ "settled", std::this_thread::get_id() });
        settledResult = std::move (r);
    }
    void damaged (DamageResult r) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back ({ "damaged", std::this_thread::get_id() });
        damage = std::move (r);
    }
    void stopped (StopResult r) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back ({ "stopped", std::this_thread::get_id() });
        stop = std::move (r);
    }
    void fitted (FitResult) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back ({ "fitted", std::this_thread::get_id() });
    }
    void failed (std::string text, FailReason reason) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back ({ "failed", std::this_thread::get_id() });
        failures.push_back ({ std::move (text), reason });
    }

    /** The calls other than progress, in order. */
    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            if (c.what != "progress")
                out.push_back (c.what);
        return out;
    }

    struct Seen
    {
        MasterProgress progress;
        bool afterMastered = false;
    };

    std::mutex mutex;
    std::vector<Call> calls;
    std::vector<Seen> progresses;
    std::optional<MasterResult> master;
    std::optional<SettledResult> settledResult;
    std::optional<DamageResult> damage;
    std::optional<StopResult> stop;
    std::vector<std::pair<std::string, FailReason>> failures;
    std::function<void (const MasterProgress&)> onProgress;

private:
    bool mastered_ = false;
};

std::shared_ptr<const SourceAudio> sourceOf (worksources::Source s)
{
    auto audio = std::make_shared<SourceAudio>();
    audio->channels = std::move (s.channels);
    audio->sampleRate = s.rate;
    audio->bits = s.bitDepth;
    audio->name = "tone.wav";
    return audio;
}

/** 10 s of stereo music-like material at 48 kHz, about -24 LUFS. */
std::shared_ptr<const SourceAudio> music()
{
    static const std::shared_ptr<const SourceAudio> source = sourceOf (worksources::musicLike (10.0));
    return source;
}

MasterOrder orderFor (const char* key, bool grade)
{
    MasterOrder order;
    order.targetKey = key;
    order.gradeDamage = grade;
    return order;
}

/** What a job run on a worker thread of its own left. */
struct JobRun
{
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    CancelFlag cancel = std::make_shared<std::atomic<bool>> (false);
    std::thread::id worker;
    bool made = false;
    double damage = 0.0;
};

/** Runs a job the way the pool does, on a std::thread: `runAlone`, then `gradeStep` when the
    order grades damage and the master was made. `between` runs on the worker after `runAlone`;
    `startCsr` is or-ed into the worker's MXCSR before anything else; `measured` is the source's
    shared measurement, if any. */
void runJob (JobRun& run, std::shared_ptr<const SourceAudio> source, const MasterOrder& order,
             const std::function<void (JobRun&)>& between = {}, unsigned startCsr = 0,
             std::shared_ptr<MeasuredSource> measured = nullptr, double ceilingLufs = nan)
{
    std::thread worker ([&] {
        if (startCsr != 0)
            _mm_setcsr (_mm_getcsr() | startCsr);
        MasterJob job (source, order, run.recorder, run.cancel, measured, ceilingLufs, std::chrono::steady_clock::now());
        run.made = job.runAlone();
        if (between)
            between (run);
        if (run.made && order.gradeDamage)
            job.gradeStep();
        run.damage = job.damage();
    });
    run.worker = worker.get_id();
    worker.join();
}

const JobRun& plainGradedMaster()
{
    static const JobRun run = [] {
        JobRun r;
        runJob (r, music(), orderFor ("maxClean", true));
        return r;
    }();
    return run;
}

const JobRun& plainUngradedMaster()
{
    static const JobRun run = [] {
        JobRun r;
        runJob (r, music(), orderFor ("maxClean", false));
        return r;
    }();
    return run;
}

double measuredLufs (const std::vector<std::vector<float>>& channels, double rate)
{
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    tamblet::PcmSource pcm (rate, pointers, channels.empty() ? 0 : static_cast<std::int64_t> (channels[0].size()));
    std::atomic<bool> never { false };
    const tamblet::MeterRun m = tamblet::measureSource (never, pcm, nullptr);
    return m.kind == tamblet::MeterRun::Kind::done && m.report.integratedLufs ? *m.report.integratedLufs : nan;
}

bool isPassLine (const vantrel::session::LogLine& line)
{
    return line.text.rfind ("Pass ", 0) == 0;
}
} // namespace

TEST (MasterJob, APlainMasterReportsMasteredSettledAndDamagedOnceOnItsWorker)
{
    const JobRun& run = plainGradedMaster();
    ASSERT_TRUE (run.made);
    const Recorder& r = *run.recorder;
    EXPECT_EQ (r.events(), (std::vector<std::string> { "mastered", "settled", "damaged" }));
    for (const Recorder::Call& c : r.calls)
        EXPECT_EQ (c.thread, run.worker) << c.what;
    ASSERT_TRUE (r.damage.has_value());
    EXPECT_GE (r.damage->grade, 1);
    EXPECT_FALSE (r.damage->gradeWords.empty());
    ASSERT_TRUE (r.damage->score.has_value());
    EXPECT_TRUE (std::isfinite (r.damage->score->odg));
    EXPECT_EQ (r.damage->reading.kind, 13);
}

TEST (MasterJob, ProgressNeverGoesBackAndReachesOneExactlyWhenMastered)
{
    const Recorder& r = *plainGradedMaster().recorder;
    ASSERT_FALSE (r.progresses.empty());
    // The report of 1.0 comes right before `mastered`, every earlier one below 1.
    const auto mastered = std::find_if (r.calls.begin(), r.calls.end(), [] (const auto& c) { return c.what == "mastered"; });
    ASSERT_NE (mastered, r.calls.begin());
    EXPECT_EQ ((mastered - 1)->what, "progress");
    std::size_t beforeMastered = 0;
    for (const Recorder::Seen& s : r.progresses)
        beforeMastered += s.afterMastered ? 0 : 1;
    ASSERT_GE (beforeMastered, 2u);

    double last = 0.0;
    for (std::size_t i = 0; i < r.progresses.size(); ++i)
    {
        const MasterProgress& p = r.progresses[i].progress;
        EXPECT_GE (p.fraction, last) << i;
        last = p.fraction;
        if (i + 1 < beforeMastered)
        {
            EXPECT_LT (p.fraction, 1.0) << i;
        }
        else
        {
            EXPECT_EQ (p.fraction, 1.0) << i;
        }
        if (r.progresses[i].afterMastered)
        {
            EXPECT_TRUE (p.complete) << i;
        }
    }
    // Grading follows the making.
    EXPECT_EQ (r.progresses.back().progress.stage, MasterStage::gradingDamage);
}

TEST (MasterJob, TheLogIsInTimeOrderAndEachPassLineCarriesTheStartOfTheNextPass)
{
    const Recorder& r = *plainGradedMaster().recorder;
    ASSERT_TRUE (r.master && r.settledResult && r.damage);
    std::vector<vantrel::session::LogLine> all = r.master->lines;
    all.insert (all.end(), r.settledResult->lines.begin(), r.settledResult->lines.end());
    all.insert (all.end(), r.damage->lines.begin(), r.damage->lines.end());
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LE (all[i - 1].seconds, all[i].seconds) << all[i].text;

    // The devices lines stand at the making; the last pass ends there, every earlier one where
    // the next began.
    const auto devices = std::find_if (r.master->lines.begin(), r.master->lines.end(),
                                       [] (const auto& l) { return l.text.rfind ("Devices: ", 0) == 0; });
    ASSERT_NE (devices, r.master->lines.end());
    const double madeAt = devices->seconds;
    std::vector<vantrel::session::LogLine> passes;
    std::copy_if (r.master->lines.begin(), r.master->lines.end(), std::back_inserter (passes), isPassLine);
    ASSERT_GE (passes.size(), 2u);
    for (std::size_t n = 0; n < passes.size(); ++n)
    {
        EXPECT_EQ (passes[n].text.rfind ("Pass " + std::to_string (n + 1) + ":", 0), 0u) << passes[n].text;
        EXPECT_GT (passes[n].seconds, 0.0);
    }
    EXPECT_EQ (passes.back().seconds, madeAt);
    EXPECT_LT (passes.front().seconds, madeAt);
}

TEST (MasterJob, TheMastersPcmReadsTheLoudnessItReports)
{
    const Recorder& r = *plainGradedMaster().recorder;
    ASSERT_TRUE (r.master.has_value());
    ASSERT_EQ (r.master->channels.size(), 2u);
    EXPECT_EQ (r.master->sampleRate, 48000.0);
    EXPECT_EQ (r.master->targetKey, "maxClean");
    ASSERT_TRUE (std::isfinite (r.master->integratedLufs));
    EXPECT_NEAR (measuredLufs (r.master->channels, r.master->sampleRate), r.master->integratedLufs, 0.1);
    EXPECT_FALSE (r.master->readings.empty());

    // The devices' traces span the whole master, in device order, each point a reduction.
    ASSERT_FALSE (r.master->gainTraces.empty());
    const std::vector<std::string> order { "glue", "saturation", "limiter", "cutPeaks" };
    std::size_t next = 0;
    for (const vantrel::session::GainTrace& t : r.master->gainTraces)
    {
        const auto at = std::find (order.begin() + static_cast<std::ptrdiff_t> (next), order.end(), t.device);
        ASSERT_NE (at, order.end()) << t.device;
        next = static_cast<std::size_t> (at - order.begin()) + 1;
        ASSERT_FALSE (t.reductionDb.empty());
        EXPECT_NEAR (t.secondsPerPoint * static_cast<double> (t.reductionDb.size()), 10.0, 0.05) << t.device;
        EXPECT_TRUE (std::all_of (t.reductionDb.begin(), t.reductionDb.end(), [] (float x) { return x <= 0.0f; }));
    }
}

// A quiet source that a service's target only lifts goes out as it is with a gain; its readings
// are still those of the master it delivers (a 997 Hz stereo sine at -33 dBFS peak reads -33 LUFS).
TEST (MasterJob, AMasterDeliveredWithAGainReportsTheReadingsOfItsPcm)
{
    JobRun run;
    runJob (run, sourceOf (worksources::sine (2, 10.0, 997.0, -33.0)), orderFor ("spotify", false));
    const Recorder& r = *run.recorder;
    ASSERT_TRUE (r.master.has_value());
    ASSERT_TRUE (std::isfinite (r.master->integratedLufs));
    EXPECT_NEAR (r.master->integratedLufs, -14.0, 0.1);
    EXPECT_NEAR (measuredLufs (r.master->channels, r.master->sampleRate), r.master->integratedLufs, 0.1);
    EXPECT_NEAR (r.master->gainAppliedDb, 19.0, 0.1);
    EXPECT_NEAR (r.master->truePeakDbtp, -14.0, 0.2);
    EXPECT_NEAR (r.master->plrDb, r.master->truePeakDbtp - r.master->integratedLufs, 1e-9);
}

// Vinyl's -14 LUFS lies under every rule-4 ceiling, so it is a ceiling, not an aim: gain alone
// with at most 2 dB of limiter on the peaks. A mix at about -28 LUFS with clicks near full scale
// cannot reach it under the -3 dBTP ceiling: the 2 dB the limiter may take leave the rest to the
// gain, which turns the master down below its source, and its note says so.
TEST (MasterJob, AVinylMasterWhosePeaksOutgrowTheLimitersShareIsTurnedDownAndSaysSo)
{
    worksources::Source mix = worksources::musicLike (10.0);
    for (auto& channel : mix.channels)
        for (std::size_t i = 24000; i < channel.size(); i += 24000)
            channel[i] = 0.95f;
    const auto source = sourceOf (mix);
    JobRun run;
    runJob (run, source, orderFor ("lp", false));
    const Recorder& r = *run.recorder;
    ASSERT_TRUE (r.master.has_value());
    const double sourceLufs = measuredLufs (source->channels, source->sampleRate);
    const double masterLufs = measuredLufs (r.master->channels, r.master->sampleRate);
    EXPECT_LT (masterLufs, sourceLufs - 0.3);
    EXPECT_LT (r.master->gainAppliedDb, 0.0);
    EXPECT_LE (r.master->truePeakDbtp, -3.0 + 0.05);

    const std::optional<double> shortfall = shortfallLu (*r.master);
    ASSERT_TRUE (shortfall.has_value());
    EXPECT_NEAR (*shortfall, -14.0 - masterLufs, 0.11);
    const std::string note = shortfallNote (*r.master);
    EXPECT_NE (note.find ("is a ceiling: gain \xE2\x88\x92"), std::string::npos) << note;
    EXPECT_NE (note.find ("The limiter stops at 2.0\xC2\xA0" "dB"), std::string::npos) << note;
}

// A quiet mix (about -24 LUFS) mastered for a loudness mode lands at the mode's ceiling with its
// peaks at the ceiling: the limiter gets the level its approach measured, so the master is neither
// overdriven and turned down afterwards nor reported louder than its samples are.
TEST (MasterJob, ACurve4MasterReachesItsLevelAtItsCeilingAndReportsItsPcm)
{
    JobRun run;
    runJob (run, sourceOf (worksources::musicLike (10.0)), orderFor ("curve4Dense", false));
    const Recorder& r = *run.recorder;
    ASSERT_TRUE (r.master.has_value());
    std::vector<const float*> pointers;
    for (const auto& c : r.master->channels)
        pointers.push_back (c.data());
    tamblet::PcmSource pcm (r.master->sampleRate, pointers, static_cast<std::int64_t> (r.master->channels[0].size()));
    std::atomic<bool> never { false };
    const tamblet::MeterRun m = tamblet::measureSource (never, pcm, nullptr);
    ASSERT_TRUE (m.kind == tamblet::MeterRun::Kind::done && m.report.integratedLufs && m.report.truePeakDbtp);
    // The true-peak ceiling holds this mix a little under the mode's level, and its notes say so.
    EXPECT_NEAR (*m.report.integratedLufs, -9.5, 0.3);
    const auto integrated = std::find_if (r.master->readings.begin(), r.master->readings.end(),
                                          [] (const vantrel::session::HelpNote& n) { return n.label == "Integrated"; });
    ASSERT_NE (integrated, r.master->readings.end());
    if (*m.report.integratedLufs < -9.15)
    {
        EXPECT_NE (integrated->detail.find ("the shortfall is"), std::string::npos) << integrated->detail;
    }
    EXPECT_NEAR (r.master->integratedLufs, *m.report.integratedLufs, 0.1);
    EXPECT_NEAR (r.master->truePeakDbtp, *m.report.truePeakDbtp, 0.2);
    EXPECT_LE (*m.report.truePeakDbtp, -1.0);
    EXPECT_GT (*m.report.truePeakDbtp, -2.0) << "the peaks reach the ceiling: the master was not turned down";

    // Its drive and where its curve starts are kept for a fit: its approach rendered at rest,
    // and a gain that takes the mix's peaks to the limiter's ceiling starts the curve under -9.
    ASSERT_TRUE (r.master->rule4.has_value());
    EXPECT_EQ (r.master->rule4->driveDb, 0.0);
    EXPECT_FALSE (r.master->rule4->fixedDrive);
    EXPECT_FALSE (r.master->rule4->ceilingLufs.has_value());
    EXPECT_LT (r.master->rule4->startLufs, -9.0);
    EXPECT_GT (r.master->rule4->startLufs, -24.0);
}

// A take asked for a ceiling loudness under the mode's floor (-14 LUFS) climbs to it from below:
// its peaks still reach the ceiling rather than the whole master being turned down from the floor.
TEST (MasterJob, ACurve4TakeUnderALowCeilingClimbsToItWithItsPeaksAtTheCeiling)
{
    JobRun run;
    runJob (run, pooltests::burstsOf (8.0), orderFor ("curve4Dense", false), {}, 0, nullptr, -17.0);
    const Recorder& r = *run.recorder;
    ASSERT_TRUE (r.master.has_value());
    EXPECT_NEAR (r.master->integratedLufs, -17.0, 0.3);
    EXPECT_NEAR (measuredLufs (r.master->channels, r.master->sampleRate), r.master->integratedLufs, 0.1);
    EXPECT_GT (r.master->truePeakDbtp, -2.0);
    EXPECT_LE (r.master->truePeakDbtp, -0.9);
}

TEST (MasterJob, AMasterThatDoesNotGradeDamageEndsWithSettled)
{
    const JobRun& run = plainUngradedMaster();
    ASSERT_TRUE (run.made);
    EXPECT_EQ (run.recorder->events(), (std::vector<std::string> { "mastered", "settled" }));
    EXPECT_TRUE (std::isnan (run.damage));
}

TEST (MasterJob, AWorkerStartedWithFlushToZeroMastersBitForBitAsACleanOne)
{
    constexpr unsigned flushToZero = 0x8000u;
    constexpr unsigned denormalsAreZero = 0x0040u;
    JobRun run;
    runJob (run, music(), orderFor ("maxClean", false), {}, flushToZero | denormalsAreZero);
    ASSERT_TRUE (run.made);
    const auto& clean = plainUngradedMaster().recorder->master;
    ASSERT_TRUE (clean && run.recorder->master);
    EXPECT_TRUE (run.recorder->master->channels == clean->channels);
}

TEST (MasterJob, AnUnknownKeyFailsBeforeAnySessionIsMade)
{
    JobRun run;
    runJob (run, music(), orderFor ("xyz", true));
    EXPECT_FALSE (run.made);
    ASSERT_EQ (run.recorder->calls.size(), 1u);
    ASSERT_EQ (run.recorder->failures.size(), 1u);
    EXPECT_EQ (run.recorder->failures[0].first, "No target is named xyz");
    EXPECT_EQ (run.recorder->failures[0].second, FailReason::other);
}

// Memory that runs out part-way is told in the words of the memory refusal, not as the name of
// the exception; any other failure keeps its own words.
TEST (MasterJob, AFailureThatRanOutOfMemorySaysSo)
{
    EXPECT_EQ (failureText (std::bad_alloc()), "The command exceeds the memory ceiling.");
    EXPECT_EQ (failureText (std::runtime_error ("the disk went away")), "the disk went away");
}

TEST (MasterJob, AClippingSourceNeedsConsent)
{
    // Music already mastered hot (about -8 LUFS, peaks near full scale, clipped flat at them):
    // raising it to a max mode's loudness would clip.
    worksources::Source music = worksources::musicLike (10.0);
    for (auto& channel : music.channels)
        for (float& x : channel)
            x = std::clamp (x * 8.0f, -0.93f, 0.93f);
    const auto hot = sourceOf (std::move (music));
    for (const bool consent : { false, true })
    {
        JobRun run;
        MasterOrder order = orderFor ("maxClean", false);
        order.clippedConsent = consent;
        runJob (run, hot, order);
        EXPECT_EQ (run.made, consent);
        if (consent)
            EXPECT_EQ (run.recorder->events(), (std::vector<std::string> { "mastered", "settled" }));
        else
        {
            EXPECT_EQ (run.recorder->events(), (std::vector<std::string> { "failed" }));
            ASSERT_EQ (run.recorder->failures.size(), 1u);
            EXPECT_EQ (run.recorder->failures[0].second, FailReason::clippedRefused);
        }
    }
}

TEST (MasterJob, ACancelWhileMeasuringReportsCancelledOnceAndStops)
{
    JobRun run;
    run.recorder->onProgress = [&run] (const MasterProgress& p) {
        if (p.stage == MasterStage::measuringSource)
            run.cancel->store (true);
    };
    runJob (run, music(), orderFor ("maxClean", true));
    EXPECT_FALSE (run.made);
    EXPECT_EQ (run.recorder->events(), (std::vector<std::string> { "failed" }));
    ASSERT_EQ (run.recorder->failures.size(), 1u);
    EXPECT_EQ (run.recorder->failures[0].first, "cancelled");
    EXPECT_EQ (run.recorder->calls.back().what, "failed");
}

TEST (MasterJob, ACancelWhileGradingEndsWithOneCancelledFailureAfterSettled)
{
    JobRun run;
    runJob (run, music(), orderFor ("maxClean", true), [] (JobRun& r) { r.cancel->store (true); });
    ASSERT_TRUE (run.made);
    EXPECT_EQ (run.recorder->events(), (std::vector<std::string> { "mastered", "settled", "failed" }));
    ASSERT_EQ (run.recorder->failures.size(), 1u);
    EXPECT_EQ (run.recorder->failures[0].first, "cancelled");
    for (const Recorder::Call& c : run.recorder->calls)
        EXPECT_EQ (c.thread, run.worker) << c.what;
}


TEST (MasterJob, ADroppedStepReportsCancelledOnce)
{
    auto recorder = std::make_shared<Recorder>();
    MasterJob job (music(), orderFor ("maxClean", true), recorder, nullptr, nullptr, std::numeric_limits<double>::quiet_NaN(), std::chrono::steady_clock::now());
    job.dropped();
    job.dropped();
    job.gradeStep();
    EXPECT_EQ (recorder->events(), (std::vector<std::string> { "failed" }));
    ASSERT_EQ (recorder->failures.size(), 1u);
    EXPECT_EQ (recorder->failures[0].first, "cancelled");
    EXPECT_TRUE (std::isnan (job.damage()));
}

TEST (MasterJob, ALoadRequestCountsTheFramesOfItsShortestChannel)
{
    SourceAudio ragged;
    ragged.channels = { std::vector<float> (480, 0.1f), std::vector<float> (300, 0.1f) };
    ragged.sampleRate = 44100.4;
    ragged.bits = 16;
    ragged.name = "ragged.wav";
    SourceView view (ragged);
    const vantrel::session::SessionRequest r = view.loadRequest (7);
    EXPECT_EQ (r.tag, 7u);
    EXPECT_EQ (r.kind, vantrel::session::RequestKind::loadSource);
    EXPECT_EQ (r.load.channels, 2u);
    EXPECT_EQ (r.load.frames, 300u);
    EXPECT_EQ (r.load.sampleRate, 44100u);
    EXPECT_EQ (r.load.bitDepth, 16);
    EXPECT_EQ (r.load.nameLength, 10u);
    EXPECT_EQ (r.load.channelData[1], ragged.channels[1].data());

    // A rate that is no rate loads as 0 Hz, which the session refuses.
    ragged.sampleRate = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ (SourceView (ragged).loadRequest (1).load.sampleRate, 0u);
}

TEST (MasterJob, AMasterOfASharedAnalysisIsTheMasterOfItsOwn)
{
    auto measured = std::make_shared<MeasuredSource> (music());
    std::atomic<bool> never { false };
    std::vector<double> shares;
    measured->measure (never, [&shares] (double share) { shares.push_back (share); });
    ASSERT_FALSE (shares.empty());

    JobRun run;
    runJob (run, music(), orderFor ("maxClean", false), {}, 0, measured);
    ASSERT_TRUE (run.made);
    EXPECT_EQ (run.recorder->events(), (std::vector<std::string> { "mastered", "settled" }));
    const auto& own = plainUngradedMaster().recorder->master;
    ASSERT_TRUE (own && run.recorder->master);
    EXPECT_TRUE (run.recorder->master->channels == own->channels);
}

TEST (MasterJob, ACancelWhileWaitingForTheSharedMeasurementReportsCancelledOnce)
{
    // The measurement never comes: the job waits for it, reporting its progress, until cancelled.
    auto measured = std::make_shared<MeasuredSource> (music());
    JobRun run;
    run.recorder->onProgress = [&run] (const MasterProgress& p) {
        if (p.stage == MasterStage::measuringSource)
            run.cancel->store (true);
    };
    runJob (run, music(), orderFor ("maxClean", true), {}, 0, measured);
    EXPECT_FALSE (run.made);
    EXPECT_EQ (run.recorder->events(), (std::vector<std::string> { "failed" }));
    ASSERT_EQ (run.recorder->failures.size(), 1u);
    EXPECT_EQ (run.recorder->failures[0].first, "cancelled");
    EXPECT_EQ (run.recorder->calls.back().what, "failed");
}

TEST (MasterJob, ATakeStopsWithTheSearchsLinesAndTheChosenMaster)
{
    // A take that was never made: the search's lines only.
    {
        auto recorder = std::make_shared<Recorder>();
        MasterJob take (music(), orderFor ("maxClean", true), recorder, nullptr, nullptr,
                        std::numeric_limits<double>::quiet_NaN(), std::chrono::steady_clock::now());
        take.stop (0, { "first", "second" });
        EXPECT_EQ (recorder->events(), (std::vector<std::string> { "stopped" }));
        ASSERT_TRUE (recorder->stop.has_value());
        EXPECT_EQ (recorder->stop->choice, 0);
        EXPECT_FALSE (recorder->stop->master.has_value());
        ASSERT_EQ (recorder->stop->lines.size(), 2u);
        EXPECT_EQ (recorder->stop->lines[1].text, "second");
    }
    // A made take, chosen: its master, whose lines end with the search's.
    JobRun run;
    double integrated = std::numeric_limits<double>::quiet_NaN();
    std::thread worker ([&run, &integrated] {
        MasterJob take (music(), orderFor ("maxClean", true), run.recorder, run.cancel, nullptr,
                        std::numeric_limits<double>::quiet_NaN(), std::chrono::steady_clock::now());
        run.made = take.run();
        integrated = take.integratedLufs();
        EXPECT_TRUE (take.asIs()); // not a curve-4 take
        EXPECT_TRUE (std::isnan (take.startLufs()));
        take.stop (1, { "Chosen: try 2" });
    });
    worker.join();
    ASSERT_TRUE (run.made);
    EXPECT_TRUE (std::isfinite (integrated));
    EXPECT_EQ (run.recorder->events(), (std::vector<std::string> { "stopped" }));
    const std::optional<StopResult>& stop = run.recorder->stop;
    ASSERT_TRUE (stop && stop->master && stop->damage);
    EXPECT_EQ (stop->choice, 1);
    EXPECT_TRUE (stop->lines.empty());
    ASSERT_FALSE (stop->master->lines.empty());
    EXPECT_EQ (stop->master->lines.back().text, "Chosen: try 2");
    EXPECT_EQ (stop->master->integratedLufs, integrated);
    EXPECT_FALSE (stop->master->channels.empty());
    const auto crest = std::count_if (stop->master->lines.begin(), stop->master->lines.end(),
                                      [] (const auto& l) { return l.text.find ("crest") != std::string::npos; });
    EXPECT_LE (crest, 1);
}

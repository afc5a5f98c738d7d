/*
 * Checks which requests a session accepts and with what status it refuses the others. Small
 * builders make a request, placeInPhase puts the session's state bytes into one of fifteen phases,
 * and validate gives a verdict that the tests compare by status. A request must pass both the
 * refusal table for its kind and phase and the checks of its own payload, so the payload tests
 * choose a phase whose table entry lets the kind through. Load verdicts also carry memory and work
 * figures, which are then tried against the session's limits.
 */
#include "core/session/RefusalTable.h"
#include "core/session/Session.h"

#include "core/chain/StageDecisions.h"
#include "core/chain/TargetParams.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

SessionRequest loadRequest (std::uint32_t channels = 2, std::uint32_t rate = 48000, std::uint64_t frames = 48000,
                            const std::string* name = nullptr)
{
    SessionRequest r;
    r.kind = RequestKind::loadSource;
    r.load.channels = channels;
    r.load.sampleRate = rate;
    r.load.frames = frames;
    if (name != nullptr)
    {
        // The request only points into the caller's string, so that string must outlive each use
        // of the request.
        r.load.name = reinterpret_cast<const std::uint8_t*> (name->data());
        r.load.nameLength = name->size();
    }
    return r;
}

SessionRequest levelsRequest (const SetLevelsPayload& levels)
{
    SessionRequest r;
    r.kind = RequestKind::setLevels;
    r.levels = levels;
    return r;
}

SessionRequest kindRequest (RequestKind kind)
{
    SessionRequest r;
    r.kind = kind;
    return r;
}

// A session whose state bytes give the phase: the phase table's row for it.
void placeInPhase (Session& s, std::uint8_t phase)
{
    using enum SessionState;
    struct Bytes
    {
        SessionState state, stateBeforeStop;
        std::uint8_t active, ready;
    };
    // The position of a row is its phase number, so rows must not be reordered. All four bytes are
    // needed to tell the phases apart: rows 2 and 9 differ only in ready, rows 2 and 4 only in
    // active, and rows 6 and 13 only in stateBeforeStop.
    static constexpr Bytes rows[15] = { { noSource, measuring, 0, 0 },        { measuring, measuring, 0, 0 },
                                        { measured, measuring, 0, 1 },        { analysed, measuring, 0, 1 },
                                        { measured, measuring, 1, 1 },        { analysed, measuring, 1, 1 },
                                        { analysisStopped, measuring, 0, 0 }, { analysisStopped, measured, 0, 1 },
                                        { analysisStopped, measured, 1, 1 },  { measured, measuring, 0, 0 },
                                        { analysed, measuring, 0, 0 },        { measured, measuring, 1, 0 },
                                        { analysed, measuring, 1, 0 },        { analysisStopped, analysed, 0, 0 },
                                        { analysisStopped, analysed, 1, 0 } };
    // There is no range check, so phase must be below 15.
    const Bytes& b = rows[phase];
    s.state = b.state;
    s.stateBeforeStop = b.stateBeforeStop;
    s.masterActive = b.active;
    s.chainReady = b.ready;
    // chainState is set along with chainReady so that the two agree; a session that is ready with
    // chainState 0 would be a mixture no row means to describe.
    s.chainState = b.ready != 0 ? 3 : 0;
}
} // namespace

TEST (SessionValidate, SourceFormatAndNameAreChecked)
{
    // One well-formed name, then four that each break a different UTF-8 rule: a form longer than
    // needed, a surrogate, a value beyond the end of Unicode, and a sequence that stops before its
    // last byte.
    const std::string accepted = "caf\xC3\xA9";
    const std::string overlong = "a\xC0\x80";
    const std::string surrogate = "\xED\xA0\x80";
    const std::string beyond = "\xF4\x90\x80\x80";
    const std::string cut = "ab\xE2\x82";
    struct Case
    {
        SessionRequest request;
        std::uint16_t status;
    };
    // The rows sit on both sides of each edge: 8000 Hz passes and 7999 does not, one frame passes
    // and none does not. Rows without a name leave the name fields at their defaults.
    const Case cases[] = {
        { loadRequest(), requestAccepted },
        { loadRequest (1, 8000, 1), requestAccepted },
        { loadRequest (3), refusedStatus (rejectedBadChannels) },
        { loadRequest (0), refusedStatus (rejectedBadChannels) },
        { loadRequest (2, 7999), refusedStatus (rejectedBadRate) },
        { loadRequest (2, 48000, 0), refusedStatus (rejectedNoAudio) },
        { loadRequest (2, 48000, 0x7FFFFFFFFFFFFull), refusedStatus (rejectedTooLong) },
        { loadRequest (2, 48000, 48000, &accepted), requestAccepted },
        { loadRequest (2, 48000, 48000, &overlong), refusedStatus (rejectedInvalidUtf8) },
        { loadRequest (2, 48000, 48000, &surrogate), refusedStatus (rejectedInvalidUtf8) },
        { loadRequest (2, 48000, 48000, &beyond), refusedStatus (rejectedInvalidUtf8) },
        { loadRequest (2, 48000, 48000, &cut), refusedStatus (rejectedInvalidUtf8) },
        { loadRequest (3, 48000, 48000, &beyond), refusedStatus (rejectedInvalidUtf8) }, // the name is checked first
    };
    const Session s;
    // The index is printed on failure, since the rows carry no label of their own.
    for (std::size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (s.validate (cases[i].request).status, cases[i].status) << i;

    SessionRequest noBytes = loadRequest();
    noBytes.load.nameLength = 4; // a length without bytes is refused, never read
    EXPECT_EQ (s.validate (noBytes).status, refusedStatus (rejectedInvalidUtf8));
}

TEST (SessionValidate, RateAboveTheLimitIsRefused)
{
    Session s;
    // The limit itself is still allowed; the first refused rate is 48001.
    s.limits.rateLimitHz = 48000;
    EXPECT_EQ (s.validate (loadRequest (2, 48000)).status, requestAccepted);
    EXPECT_EQ (s.validate (loadRequest (2, 48001)).status, refusedStatus (rejectedRateAboveLimit));
}

TEST (SessionValidate, LoadCostsThePlannedPeakAndNameAndMeetsTheMemoryLimit)
{
    Session s;
    const std::string name = "Track";
    const SessionRequest request = loadRequest (2, 44100, 441000, &name);
    const RequestVerdict verdict = s.validate (request);
    ASSERT_EQ (verdict.status, requestAccepted);

    // The fields here run channels, frames, rate, while loadRequest takes the rate before the
    // frames. Swapping the two would still compile and give a plausible but wrong cost.
    const LoadCost cost = s.loadCost ({ 2, 441000, 44100 });
    EXPECT_EQ (cost.sourceBytes, 2.0 * 441000 * 4);
    // The peak covers both estimates, so it may not be smaller than either of them.
    EXPECT_GE (cost.peakMemory, cost.inUseEstimate);
    EXPECT_GE (cost.peakMemory, cost.fixedEstimate);
    // Strictly greater: a load must count more than what is in use already plus the bare samples.
    EXPECT_GT (cost.inUseEstimate, s.memoryInUse() + cost.sourceBytes);
    // The name adds 8 bytes for each byte of its length to the planned peak, 40 for the five of
    // "Track", and 6 units each to the work, 30 in all.
    const auto total = static_cast<std::uint64_t> (cost.peakMemory) + 8 * name.size();
    // The peak is a total for the whole session, whereas extraMemory is only what comes on top of
    // memoryInUse. Adding the two must give the total again, because checkMemoryBudget makes the
    // same sum.
    EXPECT_EQ (verdict.extraMemory + static_cast<std::uint64_t> (s.memoryInUse()), total);
    EXPECT_EQ (verdict.work, static_cast<std::uint64_t> (cost.work) + 6 * name.size());
    EXPECT_EQ (verdict.freedMemory, 0u);

    // A limit equal to the need is enough; one byte less is refused, and the refusal names the
    // full need.
    s.limits.memoryLimitBytes = total;
    EXPECT_EQ (s.checkMemoryBudget (verdict).status, requestAccepted);
    s.limits.memoryLimitBytes = total - 1;
    const RequestVerdict refused = s.checkMemoryBudget (verdict);
    EXPECT_EQ (refused.status, refusedStatus (rejectedMemory));
    EXPECT_EQ (refused.memoryNeeded, static_cast<double> (total));

    // A format that cannot be loaded costs zero instead of some number: three channels, no frames,
    // and a rate below 8000. A zero cost therefore does not mean that the load is free.
    EXPECT_EQ (s.loadCost ({ 3, 441000, 44100 }).peakMemory, 0.0);
    EXPECT_EQ (s.loadCost ({ 2, 0, 44100 }).peakMemory, 0.0);
    EXPECT_EQ (s.loadCost ({ 2, 441000, 7999 }).peakMemory, 0.0);
}

// A source being lent is read where its caller holds it: its load asks for no copy, so a limit
// that refuses the copying load lets the lent one in.
TEST (SessionValidate, ALentLoadCostsNoCopyOfTheSource)
{
    Session s;
    const SessionRequest request = loadRequest (2, 44100, 441000);
    const RequestVerdict copying = s.validate (request);
    const LoadCost copyCost = s.loadCost ({ 2, 441000, 44100 });
    // From here on the same calls give the figures of a lent load, so both copying figures have to
    // be taken before this line. That the pointer is set is what counts; the int it holds stands
    // for no audio.
    s.lendingSource = std::make_shared<int> (0);
    const RequestVerdict lending = s.validate (request);
    const LoadCost lentCost = s.loadCost ({ 2, 441000, 44100 });
    ASSERT_EQ (copying.status, requestAccepted);
    ASSERT_EQ (lending.status, requestAccepted);
    EXPECT_EQ (lentCost.sourceBytes, 0.0);
    // The fixed estimate falls by exactly the source, 2 x 441000 x 4 = 3528000 bytes.
    EXPECT_EQ (lentCost.fixedEstimate, copyCost.fixedEstimate - copyCost.sourceBytes);
    EXPECT_LE (static_cast<double> (lending.extraMemory), static_cast<double> (copying.extraMemory) - copyCost.sourceBytes);

    // The limit fits the lent load to the byte. The copying verdict asks for at least 3528000
    // bytes more and so must fail against the same limit.
    s.limits.memoryLimitBytes = static_cast<std::uint64_t> (s.memoryInUse()) + lending.extraMemory;
    EXPECT_EQ (s.checkMemoryBudget (lending).status, requestAccepted);
    EXPECT_EQ (s.checkMemoryBudget (copying).status, refusedStatus (rejectedMemory));
}

TEST (SessionValidate, LevelsAreCheckedInOrder)
{
    struct Case
    {
        SetLevelsPayload levels;
        std::uint16_t status;
    };
    SetLevelsPayload none;
    SetLevelsPayload lufsBoth;
    // Setting and clearing the same level in one request contradicts itself. The second argument
    // of refusedStatus tells which level is meant: 0 for LUFS, 1 for dBTP, 2 for the mode.
    lufsBoth.setLufs = lufsBoth.clearLufs = 1;
    SetLevelsPayload dbtpBoth;
    dbtpBoth.setDbtp = dbtpBoth.clearDbtp = 1;
    SetLevelsPayload modeBoth;
    modeBoth.setMode = modeBoth.clearMode = 1;
    // 16 is the highest loudness mode accepted and 17 the first one refused.
    SetLevelsPayload mode17;
    mode17.setMode = 1;
    mode17.loudnessMode = 17;
    SetLevelsPayload mode16 = mode17;
    mode16.loudnessMode = 16;
    SetLevelsPayload nanLufs;
    nanLufs.setLufs = 1;
    // NaN and infinity get their own refusal, separate from a finite number that lies outside the
    // domain.
    nanLufs.lufs = unset;
    SetLevelsPayload infDbtp;
    infDbtp.setDbtp = 1;
    infDbtp.dbtp = -std::numeric_limits<double>::infinity();
    SetLevelsPayload hotDbtp;
    hotDbtp.setDbtp = 1;
    hotDbtp.dbtp = 0.0; // the peak override's domain ends at -0.1 dBTP
    SetLevelsPayload good;
    good.setLufs = good.setDbtp = 1;
    good.lufs = -14.0;
    good.dbtp = -1.0;
    // Wrong in two places: LUFS is both set and cleared, and mode 40 does not exist. The answer
    // must name level 0, which fixes the order of the checks.
    SetLevelsPayload firstWins = lufsBoth;
    firstWins.setMode = 1;
    firstWins.loudnessMode = 40;

    const Case cases[] = {
        { none, requestAccepted },
        { lufsBoth, refusedStatus (rejectedContract, 0) },
        { dbtpBoth, refusedStatus (rejectedContract, 1) },
        { modeBoth, refusedStatus (rejectedContract, 2) },
        { mode17, refusedStatus (rejectedNotOneOf, 2) },
        { mode16, requestAccepted },
        { nanLufs, refusedStatus (rejectedNotFinite, 0) },
        { infDbtp, refusedStatus (rejectedNotFinite, 1) },
        { hotDbtp, refusedStatus (rejectedOutOfDomain, 1) },
        { good, requestAccepted },
        { firstWins, refusedStatus (rejectedContract, 0) },
    };
    const Session s;
    for (std::size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (s.validate (levelsRequest (cases[i].levels)).status, cases[i].status) << i;
}

TEST (SessionValidate, KindsAboveTwelveAreContractRefusals)
{
    const Session s;
    // Kind 13 is the first past the last known one. The casts to int below make a failure print a
    // number, since a std::uint8_t would be streamed as a character.
    for (std::uint8_t kind : { 13, 14, 200, 255 })
    {
        SessionRequest r;
        r.kind = static_cast<RequestKind> (kind);
        EXPECT_EQ (s.validate (r).status, refusedStatus (rejectedContract)) << int (kind);
        EXPECT_EQ (refusalCode (kind, 0), rejectedContract);
    }
    // A known kind in phase 15, one past the last phase, is refused in the same way as an unknown
    // kind.
    EXPECT_EQ (refusalCode (3, 15), rejectedContract);
}

TEST (SessionValidate, TargetsAndStages)
{
    Session s;
    // The refusal table lets all kinds used here through in phase 3, so each status below comes
    // from the request's own checks.
    placeInPhase (s, 3);
    s.channels = 1;
    s.sampleRate = 48000.0;

    SessionRequest target = kindRequest (RequestKind::setTarget);
    // The key is read from the tuning instead of being written out, so the test does not depend on
    // how the targets are named.
    const TargetParams row = readTargetParams (*engineTuning(), s.settings.targetIndex);
    target.targetKey = row.key;
    EXPECT_EQ (s.validate (target).status, requestAccepted);
    target.targetKey = "noSuchTarget";
    EXPECT_EQ (s.validate (target).status, refusedStatus (rejectedUnknownTarget));

    SessionRequest stage = kindRequest (RequestKind::setStage);
    stage.stage = StageSettingRequest { StageKind::hpf }.withNumber (1, unset);
    EXPECT_EQ (s.validate (stage).status, refusedStatus (rejectedNotFinite, 1)); // the stage check's own answer
    stage.stage = StageSettingRequest { StageKind::monoBass };
    EXPECT_EQ (s.validate (stage).status, refusedStatus (rejectedNotOffered)); // mono bass needs two channels
    // 9 is the first value past the nine stages and 40 lies well beyond; both must be turned away
    // without being used as an index.
    stage.stage.stage = static_cast<StageKind> (9);
    EXPECT_EQ (s.validate (stage).status, refusedStatus (rejectedNotOffered));
    stage.stage.stage = static_cast<StageKind> (40);
    EXPECT_EQ (s.validate (stage).status, refusedStatus (rejectedNotOffered));

    SessionRequest clear = kindRequest (RequestKind::clearStage);
    clear.clear.stage = StageKind::glue;
    EXPECT_EQ (s.validate (clear).status, requestAccepted);
    // One bit stands for each stage. 511 has bits 0 to 8 set, and taking out bit 2 withdraws glue
    // alone, which now refuses the clear request that has just passed.
    s.limits.offeredStages = 511 & ~(1u << 2);
    EXPECT_EQ (s.validate (clear).status, refusedStatus (rejectedNotOffered));
    clear.clear.stage = static_cast<StageKind> (12);
    // Even with every bit set, stage 12 is refused: the mask can withdraw a known stage but cannot
    // offer an unknown one.
    s.limits.offeredStages = 0xFFFFFFFFu;
    EXPECT_EQ (s.validate (clear).status, refusedStatus (rejectedNotOffered));
}

TEST (SessionValidate, DitherStaysClearableWhereItDoesNotApply)
{
    const EngineTuning& tuning = *engineTuning();
    // A target whose delivery has more bits than dither serves.
    TargetRowIndex deep = tuning.targetCount;
    // targetCount serves as the mark for "none found", as no row has that index. If several
    // targets qualify, the last one is kept.
    for (TargetRowIndex r = 0; r < tuning.targetCount; ++r)
        if (! stageApplies (tuning, r, 2, StageKind::dither))
            deep = r;
    if (deep == tuning.targetCount)
        GTEST_SKIP() << "every built-in target applies dither";

    Session s;
    placeInPhase (s, 2);
    s.channels = 2;
    s.sampleRate = 48000.0;
    s.settings.targetIndex = deep;
    SessionRequest clear = kindRequest (RequestKind::clearStage);
    clear.clear.stage = StageKind::dither;
    EXPECT_EQ (s.validate (clear).status, requestAccepted);
    SessionRequest set = kindRequest (RequestKind::setStage);
    // Only setting is refused. Clearing passed just above with the same target, so a dither
    // setting left from another target can still be removed.
    set.stage = StageSettingRequest { StageKind::dither }.withInteger (0, 1);
    EXPECT_EQ (s.validate (set).status, refusedStatus (rejectedNotOffered));
}

TEST (SessionValidate, ExhaustedIdsRefuseOnlyRequestsThatTakeAnId)
{
    Session s;
    // In phase 6 the refusal table admits each of the kinds used below, so only the id counter can
    // refuse them.
    placeInPhase (s, 6);
    // The counter stands at the largest 32-bit value, so there is no further id to hand out.
    s.idCounter = 0xFFFFFFFFu;
    EXPECT_EQ (s.validate (loadRequest()).status, refusedStatus (rejectedNoJobId));
    EXPECT_EQ (s.validate (kindRequest (RequestKind::restartAnalysis)).status, refusedStatus (rejectedNoJobId));
    // This request and the two after it start no job and take no id, so the exhausted counter must
    // not stop them.
    EXPECT_EQ (s.validate (kindRequest (RequestKind::setLevels)).status, requestAccepted);
    EXPECT_EQ (s.validate (kindRequest (RequestKind::setHold)).status, requestAccepted);
    SessionRequest target = kindRequest (RequestKind::setTarget);
    target.targetKey = readTargetParams (*engineTuning(), 0).key;
    EXPECT_EQ (s.validate (target).status, requestAccepted);

    // One id is left, which is enough for either request. validate hands out nothing, so the
    // second check still finds it.
    s.idCounter = 0xFFFFFFFEu;
    EXPECT_EQ (s.validate (loadRequest()).status, requestAccepted);
    EXPECT_EQ (s.validate (kindRequest (RequestKind::restartAnalysis)).status, requestAccepted);
}

TEST (SessionValidate, CancelNeedsARunningJob)
{
    Session s;
    placeInPhase (s, 1);
    SessionRequest cancel = kindRequest (RequestKind::cancel);
    cancel.jobId = 3;
    // With no job running the answer is that there is no job; a wrong id is reported only once
    // some job runs.
    EXPECT_EQ (s.validate (cancel).status, refusedStatus (rejectedNoJob));
    s.analysisId = 3;
    EXPECT_EQ (s.validate (cancel).status, requestAccepted);
    cancel.jobId = 4;
    EXPECT_EQ (s.validate (cancel).status, refusedStatus (rejectedUnknownJob));
    // Now two jobs run, the analysis as 3 and the excursion as 4, and cancel accepts the id of
    // either.
    s.excursionId = 4;
    EXPECT_EQ (s.validate (cancel).status, requestAccepted);
    // 0 belongs to neither of the running jobs and is refused like any other unknown id.
    cancel.jobId = 0;
    EXPECT_EQ (s.validate (cancel).status, refusedStatus (rejectedUnknownJob));
}

TEST (SessionValidate, SettingsDocumentsWaitForPendingStages)
{
    Session s;
    placeInPhase (s, 2);
    SessionRequest doc = kindRequest (RequestKind::settingsDocument);
    doc.settingsText = "[glue]\n";
    EXPECT_EQ (s.validate (doc).status, requestAccepted);
    // The document and the phase are unchanged, so the pending stage alone turns acceptance into a
    // refusal.
    s.resolvedStagePending = true;
    EXPECT_EQ (s.validate (doc).status, refusedStatus (rejectedPlanPending));
}

// The refusal table: phases from the state bytes, then every kind in every phase. The table keeps
// the published codes as numbers on purpose: it is an independent copy of the published table,
// not the session's own.
TEST (SessionValidate, PhaseTable)
{
    // The first index is the request kind, the second the phase. 0 means that the table does not
    // refuse; any other number is the refusal code, which validate reports as requestAccepted plus
    // that code. Kind 3, for example, gives 2 in phase 0, 3 in phase 1 and 0 in phase 2.
    static constexpr std::uint8_t table[13][15] = {
        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 2, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0 },
        { 2, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { 2, 4, 0, 0, 5, 5, 4, 0, 5, 0, 0, 5, 5, 0, 5 }, { 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { 2, 7, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0 }, { 2, 3, 0, 0, 0, 0, 3, 0, 0, 3, 3, 3, 3, 3, 3 },
        { 6, 6, 6, 6, 6, 6, 0, 0, 0, 6, 6, 6, 6, 0, 0 }, { 2, 3, 0, 0, 0, 0, 3, 0, 0, 3, 3, 3, 3, 3, 3 },
        { 2, 7, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0 },
    };
    const std::string_view someTarget = readTargetParams (*engineTuning(), 0).key;

    for (std::uint8_t phase = 0; phase < 15; ++phase)
    {
        Session s;
        placeInPhase (s, phase);
        // The session works its phase out from the state bytes. If that went wrong, every
        // comparison below would be made against the wrong column.
        ASSERT_EQ (s.phase(), phase);
        s.analysisId = 7; // a job to cancel: an unknown id then answers `rejectedUnknownJob`
        for (std::uint8_t kind = 0; kind <= lastRequestKind; ++kind)
        {
            EXPECT_EQ (refusalCode (kind, phase), table[kind][phase]) << int (kind) << " in " << int (phase);

            // A load needs a valid format to get past its own checks; the other kinds make do with
            // an empty payload and the two fields set below.
            SessionRequest r = kind == 0 ? loadRequest() : kindRequest (static_cast<RequestKind> (kind));
            r.targetKey = someTarget;
            // No job has this id, as the analysis is 7, so a cancel that gets past the table is
            // refused for its id.
            r.jobId = 99;
            // What the request's own checks answer once the table lets it through; for most kinds
            // that is acceptance.
            std::uint16_t own = requestAccepted;
            if (kind == 8 || kind == 12)
                own = refusedStatus (rejectedUnknownMaster); // no master record has the id
            else if (kind == 7)
                own = refusedStatus (rejectedUnknownJob);
            // A master that must wait skips the table: its checks are those of the queue.
            const bool waits = kind == 6 && s.mustQueueMaster (r);
            // The conditional takes the whole "or" as its test: a waiting master or a zero entry
            // gives the request's own answer, anything else the table's code. Kind 3 in phase 0
            // thus expects requestAccepted + 2.
            const std::uint16_t expected = waits || table[kind][phase] == 0 ? own : requestAccepted + table[kind][phase];
            EXPECT_EQ (s.validate (r).status, expected) << int (kind) << " in " << int (phase);
        }
    }
}

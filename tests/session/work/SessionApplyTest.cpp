/*
 * Sends requests to a Session through apply and checks the returned result, the session's state
 * and the posted events. An accepted request that changes something raises the generation by one;
 * a refused one leaves the session as it was and posts an answered event with the request's tag
 * and code. Stage values and settings documents need a measured source, so those tests load one
 * and call runToEnd first. The helpers work out source key, resolution key and hand value count
 * apart from the requests under test.
 */
#include "WorkSources.h"

#include "core/analysis/AnalysisSettings.h"
#include "core/chain/session/SessionChain.h"
#include "core/session/work/SessionWork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vantrel::session;
using namespace worksources;

namespace
{
// FNV-1a 64 over bytes, written out here rather than taken from the core.
std::uint64_t fnv (const std::vector<std::uint8_t>& bytes)
{
    // Xor first, then multiply, which sets 1a apart from plain FNV-1. The product wraps modulo
    // 2^64, as unsigned arithmetic guarantees.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// Takes the bytes by shifting, so the result does not depend on the machine's byte order: 44100
// (0xAC44) with a count of 4 gives 44 AC 00 00 in hex. count may be at most 8, as a ninth byte
// would shift a 64-bit value by 64.
void putLittleEndian (std::vector<std::uint8_t>& out, std::uint64_t v, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back (static_cast<std::uint8_t> (v >> (8 * i)));
}

// Works the tuning out afresh from the present settings, so a call before and one after a request
// show whether it changed the key.
std::uint64_t resolutionKeyNow (const Session& s)
{
    SessionTuning tuning;
    sessionTuning (s, s.settings, tuning);
    return resolutionKey (s, tuning);
}

// How many hand values of the nine stages are set.
int handValuesSet (const StageLayers& s)
{
    // For the first eight stages this tallies groups: one for the switch and one for the stage's
    // other hand values, however many are set. The limiter's six values count singly. A result of
    // 0 therefore means that none is set, but a larger one is not the exact number of values.
    int n = 0;
    const auto count = [&n] (bool present) { n += present ? 1 : 0; };
    const auto on = [&] (const auto& stage) { count (stage.hand.on.present); count (anyHandValue (stage.hand)); };
    on (s.hpf);
    on (s.monoBass);
    on (s.glue);
    on (s.saturation);
    on (s.tilt);
    on (s.dither);
    on (s.low);
    on (s.bands);
    const LimiterHand& l = s.limiter.hand;
    for (const bool present : { l.needles.present, l.needlesDb.present, l.releaseMs.present, l.lookaheadMs.present,
                                l.oversampling.present, l.cutShare.present })
        count (present);
    return n;
}

SessionRequest ofKind (RequestKind kind, std::uint64_t tag = 0)
{
    SessionRequest r;
    r.kind = kind;
    r.tag = tag;
    return r;
}
} // namespace

// Loading prepares the analysis without running it: half a second at 48000 Hz gives 24000 frames a
// channel, the loudness item waits, and the session is measuring. An accepted load posts no event;
// its answer is the returned result.
TEST (SessionApply, LoadLaysOutTheSessionForItsMeasurement)
{
    Source source = sine (2, 0.5);
    // One odd sample in the second channel shows the layout: planar storage puts it at 24003,
    // interleaved storage would put it at 7.
    source.channels[1][3] = 0.25f;
    Session s;
    const SessionResult r = s.apply (loadRequest (source, 77));

    ASSERT_EQ (r.code, notRejected);
    EXPECT_EQ (r.tag, 77u);
    EXPECT_EQ (r.id, 1u);
    EXPECT_EQ (r.generation, 1u);
    EXPECT_EQ (s.generation, 1u);
    EXPECT_EQ (s.state, SessionState::measuring);
    EXPECT_EQ (s.analysisId, 1u);
    EXPECT_EQ (s.channels, 2u);
    EXPECT_EQ (s.frames, 24000u);
    EXPECT_EQ (s.bitDepth, 24);
    ASSERT_EQ (s.samples.size(), 48000u);
    EXPECT_EQ (s.samples[24000 + 3], 0.25f); // planar: channel 1 from frames on
    EXPECT_NE (s.analyzers, nullptr);
    EXPECT_NE (s.measurement, nullptr);
    for (std::size_t k = 0; k < analysisKindCount; ++k)
    {
        EXPECT_EQ (s.items[k].kind, static_cast<AnalysisKind> (k));
        // Item 5, the forensics item, is keyed by the declared bit depth as well, so its key is
        // not the plain analysis key the others share.
        EXPECT_EQ (s.items[k].key, k == 5 ? itemFingerprint (s.analysisKey, 24) : s.analysisKey) << k;
    }
    EXPECT_EQ (s.item (AnalysisKind::loudness).state, ItemState::pending);
    EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::notRun);
    EXPECT_EQ (s.eventCount(), 0u);
}

// Builds the hashed bytes independently of the session: rate and channel count in 4 bytes each,
// the frame count in 8, then the samples, one whole channel after the other. The declared bit
// depth is not among them, so a new depth keeps the source key.
TEST (SessionApply, SourceKeyIsFnv1aOfFormatAndSampleBits)
{
    Source source = sine (2, 0.01, 440.0, -6.0, 44100);
    // Negative zero equals 0.0f but has the bits 0x80000000, so this sample tells a hash of the
    // bits from one that normalises zeros.
    source.channels[0][0] = -0.0f;
    std::vector<std::uint8_t> bytes;
    putLittleEndian (bytes, 44100, 4);
    putLittleEndian (bytes, 2, 4);
    putLittleEndian (bytes, source.channels[0].size(), 8);
    for (const auto& channel : source.channels)
        for (const float v : channel)
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &v, 4);
            putLittleEndian (bytes, bits, 4);
        }

    Session s;
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    EXPECT_EQ (s.sourceKey, fnv (bytes));
}

// A second load that fails must leave the first in force, so key, samples, analysis id and
// generation are compared with what the first load left. The cases spoil either the samples or the
// payload that describes them.
TEST (SessionApply, UnreadableSourceIsRefusedAndThePreviousSourceStays)
{
    struct Case
    {
        const char* name;
        RefusalCode code;
        void (*spoil) (Source&, LoadSourcePayload&);
    };
    // Static, so that the lambda below can name it without a capture; a capturing lambda would not
    // convert to the plain function pointer spoil.
    static const float* const missing[2] { nullptr, nullptr };
    const Case cases[] = {
        { "NaN sample", rejectedNotFinite, [] (Source& s, LoadSourcePayload&) { s.channels[1][100] = std::numeric_limits<float>::quiet_NaN(); } },
        { "infinite sample", rejectedNotFinite, [] (Source& s, LoadSourcePayload&) { s.channels[0][7] = -std::numeric_limits<float>::infinity(); } },
        { "no channel list", rejectedNoAudio, [] (Source&, LoadSourcePayload& p) { p.channelData = nullptr; } },
        { "missing channel", rejectedNoAudio, [] (Source&, LoadSourcePayload& p) { p.channelData = missing; } },
        { "three channels", rejectedBadChannels, [] (Source&, LoadSourcePayload& p) { p.channels = 3; } },
        { "no frames", rejectedNoAudio, [] (Source&, LoadSourcePayload& p) { p.frames = 0; } },
    };
    for (const Case& c : cases)
    {
        Session s;
        Source first = sine (2, 0.2);
        ASSERT_EQ (s.apply (loadRequest (first)).code, notRejected);
        const std::uint64_t key = s.sourceKey;
        const std::vector<float> samples = s.samples;

        Source second = sine (2, 0.2, 500.0);
        SessionRequest r = loadRequest (second, 9);
        // Spoiling after the request is built works for the sample cases because the payload
        // points at the source's own channels.
        c.spoil (second, r.load);
        const SessionResult answer = s.apply (r);

        EXPECT_EQ (answer.code, c.code) << c.name;
        EXPECT_EQ (answer.generation, 1u) << c.name;
        EXPECT_EQ (s.generation, 1u) << c.name;
        EXPECT_EQ (s.sourceKey, key) << c.name;
        EXPECT_EQ (s.samples, samples) << c.name;
        EXPECT_EQ (s.analysisId, 1u) << c.name;
        ASSERT_EQ (s.eventCount(), 1u) << c.name;
        EXPECT_EQ (s.events()[0].kind, EventKind::answered) << c.name;
        EXPECT_EQ (s.events()[0].answerTag, 9u) << c.name;
        EXPECT_EQ (s.events()[0].answerCode, c.code) << c.name;
    }
}

// The source is loaded but not run, so no master exists and the stages are not placed. The
// refusals of dropMaster, deliver and settingsDocument rest on that, and a runToEnd here would
// take the ground from the last of them.
TEST (SessionApply, RefusedRequestsChangeNothingButTheirAnswer)
{
    struct Case
    {
        const char* name;
        SessionRequest request;
        RefusalCode code;
    };
    SessionRequest beyond = ofKind (RequestKind::deliver, 5);
    // The cast makes a value beyond the named kinds, which apply has to answer as a breach of
    // contract rather than take for a known request.
    beyond.kind = static_cast<RequestKind> (13); // one past the last kind
    SessionRequest unknownTarget = ofKind (RequestKind::setTarget, 5);
    unknownTarget.targetKey = "noSuchTarget";
    SessionRequest unknownJob = ofKind (RequestKind::cancel, 5);
    unknownJob.jobId = 999;
    SessionRequest otherSource = ofKind (RequestKind::master, 5);
    otherSource.master.expectedSourceKey = 1;
    const Case cases[] = {
        { "kind 13", beyond, rejectedContract },
        { "master for another source", otherSource, rejectedContract },
        { "dropMaster before a master can exist", ofKind (RequestKind::dropMaster, 5), rejectedNoMaster },
        { "settingsDocument before the stages are placed", ofKind (RequestKind::settingsDocument, 5), rejectedNotPlaced },
        { "deliver before a master can exist", ofKind (RequestKind::deliver, 5), rejectedNoMaster },
        { "unknown target", unknownTarget, rejectedUnknownTarget },
        { "cancel of an unknown job", unknownJob, rejectedUnknownJob },
    };
    for (const Case& c : cases)
    {
        Session s;
        Source source = sine (1, 0.2);
        ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
        const TargetRowIndex target = s.settings.targetIndex;
        const SessionResult r = s.apply (c.request);
        EXPECT_EQ (r.code, c.code) << c.name;
        EXPECT_EQ (r.generation, 1u) << c.name;
        EXPECT_EQ (s.generation, 1u) << c.name;
        EXPECT_EQ (s.state, SessionState::measuring) << c.name;
        EXPECT_EQ (s.settings.targetIndex, target) << c.name;
        EXPECT_EQ (handValuesSet (s.settings.stages), 0) << c.name;
        ASSERT_EQ (s.eventCount(), 1u) << c.name;
        EXPECT_EQ (s.events()[0].kind, EventKind::answered) << c.name;
        EXPECT_EQ (s.events()[0].answerCode, c.code) << c.name;
        EXPECT_EQ (s.events()[0].answerTag, 5u) << c.name;
    }
}

// Calls reject directly with a filled-in result, so no real allocation has to fail. reject puts
// the session's generation, 4 here, into the result and leaves the counter alone. The failure
// comes first and carries the bytes needed; the answer with the tag follows it.
TEST (SessionApply, MemoryRefusalPostsOneFailureBeforeItsAnswer)
{
    Session s;
    s.generation = 4;
    SessionResult refused;
    refused.tag = 12;
    refused.code = rejectedMemory;
    refused.memoryNeeded = 123456.0;
    const SessionResult r = s.reject (refused);

    EXPECT_EQ (r.generation, 4u);
    EXPECT_EQ (s.generation, 4u);
    const std::vector<SessionEvent> events = eventsOf (s);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].kind, EventKind::failed);
    EXPECT_EQ (events[0].failureClass, 3);
    EXPECT_EQ (events[0].failure.message.id, 303);
    EXPECT_EQ (events[0].bytesNeeded, 123456.0);
    EXPECT_EQ (events[1].kind, EventKind::answered);
    EXPECT_EQ (events[1].answerCode, rejectedMemory);
    EXPECT_EQ (events[1].answerTag, 12u);
}

// The same samples give the same analysis key, so the finished items are kept and the session
// stays analysed. The load still succeeds, but with id 0, as there is no job to follow.
TEST (SessionApply, ReloadingTheSameSamplesKeepsTheAnalysis)
{
    Session s;
    Source source = sine (2, 0.5);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    ASSERT_EQ (s.state, SessionState::analysed);
    const std::uint64_t analysisKey = s.analysisKey;
    const AnalysisItem loudness = s.item (AnalysisKind::loudness);

    const SessionResult r = s.apply (loadRequest (source));
    ASSERT_EQ (r.code, notRejected);
    EXPECT_EQ (s.analysisKey, analysisKey);
    EXPECT_EQ (s.state, SessionState::analysed);
    EXPECT_EQ (r.id, 0u); // nothing left to analyse
    EXPECT_EQ (s.item (AnalysisKind::loudness).state, loudness.state);
    // Compares pointers: the readings have to be the same storage, not an equal set made by a
    // second analysis.
    EXPECT_EQ (s.item (AnalysisKind::loudness).readings, loudness.readings);
    EXPECT_EQ (countKind (eventsOf (s), EventKind::analysisFinished), 0);

    // Other samples are another source.
    Source other = sine (2, 0.5, 700.0);
    ASSERT_EQ (s.apply (loadRequest (other)).code, notRejected);
    EXPECT_NE (s.analysisKey, analysisKey);
    EXPECT_EQ (s.state, SessionState::measuring);
}

// The bit depth goes into the forensics key and the resolution key but not into the analysis key.
// Going from 24 to 16 bits therefore keeps the session analysed, while the forensics item is
// published again under its new key and with the generation of this load.
TEST (SessionApply, ANewDeclaredBitDepthRekeysTheForensicsItemOnly)
{
    Session s;
    Source source = sine (2, 0.5);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    const std::uint64_t analysisKey = s.analysisKey;
    const std::uint64_t resolution = resolutionKeyNow (s);

    source.bitDepth = 16;
    const SessionResult r = s.apply (loadRequest (source));
    ASSERT_EQ (r.code, notRejected);
    EXPECT_EQ (s.analysisKey, analysisKey);
    EXPECT_EQ (s.state, SessionState::analysed);
    EXPECT_EQ (s.item (AnalysisKind::forensics).key, itemFingerprint (analysisKey, 16));
    EXPECT_EQ (s.item (AnalysisKind::loudness).key, analysisKey);
    EXPECT_NE (resolutionKeyNow (s), resolution);

    const std::vector<SessionEvent> events = eventsOf (s);
    ASSERT_EQ (countKind (events, EventKind::analysisFinished), 1);
    for (const SessionEvent& e : events)
        if (e.kind == EventKind::analysisFinished)
        {
            EXPECT_EQ (e.analysisKind, AnalysisKind::forensics);
            EXPECT_EQ (e.itemKey, itemFingerprint (analysisKey, 16));
            EXPECT_EQ (e.itemSourceKey, s.sourceKey);
            EXPECT_EQ (e.generation, r.generation);
            EXPECT_EQ (e.itemGeneration, r.generation);
        }
}

// Level overrides and hand values belong to the target they were set for, so a new target drops
// them together, in one generation step. The hold survives.
TEST (SessionApply, ChangingTheTargetClearsOverridesAndEveryHandValue)
{
    Session s;
    Source source = sine (2, 0.2);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s); // stage values are taken once the source is measured

    SessionRequest levels = ofKind (RequestKind::setLevels);
    // A value and its present flag for lufs, tp and mode in turn, then three clear flags in the
    // same order.
    levels.levels = { -10.0, 1, -2.0, 1, 3, 1, 0, 0, 0 };
    ASSERT_EQ (s.apply (levels).code, notRejected);
    for (const StageKind stage : { StageKind::hpf, StageKind::glue, StageKind::bands })
    {
        SessionRequest set = ofKind (RequestKind::setStage);
        set.stage.stage = stage;
        // The switch has index 5 in the bands stage and index 0 in the other two. Setting it adds
        // one to handValuesSet, so the three stages give 3.
        set.stage.withInteger (stage == StageKind::bands ? 5 : 0, 1); // the stage's switch
        ASSERT_EQ (s.apply (set).code, notRejected);
    }
    SessionRequest hold = ofKind (RequestKind::setHold);
    hold.hold = 1;
    ASSERT_EQ (s.apply (hold).code, notRejected);
    EXPECT_TRUE (s.settings.lufsOverride.present);
    EXPECT_EQ (handValuesSet (s.settings.stages), 3);

    SessionRequest target = ofKind (RequestKind::setTarget);
    target.targetKey = "cd";
    const std::uint64_t before = s.generation;
    ASSERT_EQ (s.apply (target).code, notRejected);
    EXPECT_EQ (s.generation, before + 1);
    EXPECT_EQ (s.settings.targetIndex, *engineTuning()->targetIndexOf ("cd"));
    EXPECT_FALSE (s.settings.lufsOverride.present);
    EXPECT_FALSE (s.settings.tpOverride.present);
    EXPECT_FALSE (s.settings.modeOverride.present);
    EXPECT_EQ (handValuesSet (s.settings.stages), 0);
    EXPECT_EQ (s.settings.sessionFlag, 1); // the hold is no hand value
}

// A request that carries nothing is accepted without raising the generation, even with no source
// loaded. Levels can be set before a source too, and a clear flag removes its own override while
// the others stay.
TEST (SessionApply, LevelsAreStoredWithoutNegativeZeroAndEmptyRequestsChangeNothing)
{
    Session s;
    SessionRequest empty = ofKind (RequestKind::setLevels);
    const SessionResult none = s.apply (empty);
    EXPECT_EQ (none.code, notRejected);
    EXPECT_EQ (s.generation, 0u);

    SessionRequest levels = ofKind (RequestKind::setLevels);
    levels.levels = { -0.0, 1, -1.0, 1, 16, 1, 0, 0, 0 };
    ASSERT_EQ (s.apply (levels).code, notRejected);
    EXPECT_EQ (s.generation, 1u);
    // An equality check could not see the sign, since -0.0 == 0.0 holds; signbit can.
    EXPECT_FALSE (std::signbit (s.settings.lufsOverride.value));
    EXPECT_EQ (s.settings.tpOverride.value, -1.0);
    EXPECT_EQ (s.settings.modeOverride.value, 16);

    levels.levels = { 0.0, 0, 0.0, 0, 0, 0, 1, 0, 1 };
    ASSERT_EQ (s.apply (levels).code, notRejected);
    EXPECT_FALSE (s.settings.lufsOverride.present);
    EXPECT_TRUE (s.settings.tpOverride.present);
    EXPECT_FALSE (s.settings.modeOverride.present);

    // Stage requests need a measured source; an empty clear then changes nothing.
    Source source = sine (2, 0.2);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    const std::uint64_t generation = s.generation;
    SessionRequest emptyClear = ofKind (RequestKind::clearStage);
    emptyClear.clear.stage = StageKind::hpf;
    emptyClear.clear.flags[5] = true; // past the high-pass's three values
    EXPECT_EQ (s.apply (emptyClear).code, notRejected);
    EXPECT_EQ (s.generation, generation);
}

// Cancel ends the job and keeps the state it broke off in stateBeforeStop; restartAnalysis takes
// the session back to measuring under a new job id. Each of the two raises the generation once.
TEST (SessionApply, CancelStopsTheAnalysisAndRestartResumesIt)
{
    Session s;
    Source source = sine (2, 0.5);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    s.run (16);
    const std::uint64_t before = s.generation;

    SessionRequest cancel = ofKind (RequestKind::cancel);
    cancel.jobId = 1;
    ASSERT_EQ (s.apply (cancel).code, notRejected);
    EXPECT_EQ (s.generation, before + 1);
    EXPECT_EQ (s.state, SessionState::analysisStopped);
    EXPECT_EQ (s.stateBeforeStop, SessionState::measuring);
    EXPECT_EQ (s.analysisId, 0u);
    EXPECT_EQ (s.item (AnalysisKind::loudness).state, ItemState::stopped);
    // With the job stopped nothing is left to run, so a caller that loops on hasWork comes to
    // rest.
    EXPECT_FALSE (s.hasWork());
    ASSERT_EQ (s.eventCount(), 1u);
    EXPECT_EQ (s.events()[0].kind, EventKind::note);
    EXPECT_EQ (s.events()[0].itemId, 1u);
    EXPECT_EQ (s.events()[0].note.message.id, 402);

    const SessionResult restart = s.apply (ofKind (RequestKind::restartAnalysis));
    ASSERT_EQ (restart.code, notRejected);
    // The restarted job does not take over id 1, so its events can be told from those of the
    // cancelled one.
    EXPECT_EQ (restart.id, 2u);
    EXPECT_EQ (s.generation, before + 2);
    EXPECT_EQ (s.state, SessionState::measuring);
    EXPECT_EQ (s.item (AnalysisKind::loudness).state, ItemState::pending);
    // One event again, but another one: the cancel's note is gone, so the list holds what the
    // latest request posted.
    ASSERT_EQ (s.eventCount(), 1u);
    EXPECT_EQ (s.events()[0].kind, EventKind::progress);
    EXPECT_EQ (s.events()[0].itemId, 2u);

    runToEnd (s);
    EXPECT_EQ (s.state, SessionState::analysed);
    EXPECT_EQ (s.item (AnalysisKind::loudness).state, ItemState::done);

    // Nothing to restart once analysed: answered with id 0 and the generation kept.
    const std::uint64_t analysed = s.generation;
    const SessionResult again = s.apply (ofKind (RequestKind::restartAnalysis));
    EXPECT_EQ (again.id, 0u);
    EXPECT_EQ (s.generation, analysed);
}

// A refused document has to leave the settings untouched, while an accepted one brings its target
// and its saved machine values into force until it is dropped.
TEST (SessionApply, ASettingsDocumentIsAdoptedWithItsMachineDifferencesOrLeavesTheSettings)
{
    Session s;
    Source source = sine (2, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    // A document is read against a resolved chain: the measured source's own.
    ASSERT_EQ (s.chainReady, 1);
    ASSERT_EQ (s.chain.state, ChainState::resolved);
    const SessionSettings before = s.settings;
    const std::uint64_t generation = s.generation;

    // A refused document (a slope no high-pass has) changes nothing and says where it failed.
    const std::string refused = "defaults = \"2026-10\"\nmanual = false\n[target]\nname = \"spotify\"\n[hpf]\nslope = { hand = 20 }\n";
    SessionRequest bad = ofKind (RequestKind::settingsDocument, 4);
    bad.settingsText = refused;
    const SessionResult no = s.apply (bad);
    EXPECT_EQ (no.code, rejectedNotOneOf);
    EXPECT_EQ (no.problemLine, 6u);
    EXPECT_EQ (no.problemStageLocated, 1);
    EXPECT_EQ (no.problemStage, 0);
    EXPECT_EQ (no.detail, 2);
    EXPECT_EQ (s.generation, generation);
    EXPECT_EQ (s.settingsDocumentLoaded, 0);
    // The target's name comes before the faulty line and is a valid one, so this shows that a
    // document is not adopted in part.
    EXPECT_EQ (s.settings.targetIndex, before.targetIndex);
    EXPECT_FALSE (s.settings.stages.hpf.hand.slope.present);

    // A saved machine slope of 18 where today's machine takes the row's 24 is one difference.
    const std::string text = "defaults = \"2026-10\"\nmanual = false\n[target]\nname = \"spotify\"\n[hpf]\nslope = { machine = 18 }\n";
    SessionRequest good = ofKind (RequestKind::settingsDocument, 5);
    good.settingsText = text;
    const SessionResult yes = s.apply (good);
    ASSERT_EQ (yes.code, notRejected);
    EXPECT_EQ (s.generation, generation + 1);
    EXPECT_EQ (s.settingsDocumentLoaded, 1);
    EXPECT_EQ (s.settings.targetIndex, *engineTuning()->targetIndexOf ("spotify"));
    ASSERT_EQ (s.documentRowCount, 1u);
    EXPECT_EQ (s.documentRows[0].stage, 0);
    EXPECT_EQ (s.documentRows[0].knob, 2);
    // Counting the notes, rather than stopping at the first, also catches one posted twice. The
    // first argument is the number of differences, here 1.
    int notes = 0;
    for (std::uint32_t i = 0; i < s.eventCount(); ++i)
        if (s.events()[i].kind == EventKind::note && s.events()[i].note.message.id == 8)
        {
            ++notes;
            EXPECT_EQ (s.events()[i].note.message.arguments[0].integer, 1);
        }
    EXPECT_EQ (notes, 1);
    // The document's 18 is in force, not just recorded as a difference: it stands in the stage in
    // place of the 24, which comes back with the drop below.
    EXPECT_EQ (s.settings.stages.hpf.machine.slope, 18);
    EXPECT_EQ (s.chain.documentInForce, 1);

    // Dropped, the document's machine values give way to today's.
    SessionRequest drop = ofKind (RequestKind::dropSettingsDocument);
    ASSERT_EQ (s.apply (drop).code, notRejected);
    EXPECT_EQ (s.settingsDocumentLoaded, 0);
    EXPECT_EQ (s.documentRowCount, 0u);
    EXPECT_EQ (s.settings.stages.hpf.machine.slope, 24);
    EXPECT_EQ (s.chain.documentInForce, 0);
}

/*
 * Checks how a finished analysis is packed by takeSourceAnalysis and handed to another session
 * through applyWithSharedAnalysis. A package can be taken once a session has analysed its own
 * source; before that, after a cancel or from an adopted package the result is null. A session
 * that adopts a matching package is analysed at once, and its level trace and loudness readings
 * point into the package, which must therefore outlive it. The forensics readings are the
 * session's own copy, because a later load may rewrite them for another bit depth.
 */
#include "WorkSources.h"

#include "core/measure/EnvelopeIndex.h"
#include "core/measure/WaveTraceMeter.h"
#include "core/session/work/SourceAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace vantrel::session;
using namespace worksources;

namespace
{
// Runs a whole analysis in a session that ends with this function. The result is null if nothing
// could be packed, so callers assert on it before use.
std::shared_ptr<const SourceAnalysis> analysed (Source& source)
{
    Session s;
    EXPECT_EQ (s.apply (loadRequest (source)).code, notRejected);
    EXPECT_EQ (takeSourceAnalysis (s), nullptr);
    runToEnd (s);
    // The package outlives the session that made it.
    return takeSourceAnalysis (s);
}
} // namespace

TEST (SourceAnalysis, NothingIsPackedBeforeTheAnalysisHasFinished)
{
    Source source = sine (2, 0.5);
    Session s;
    EXPECT_EQ (takeSourceAnalysis (s), nullptr); // no source
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    // Asks before each run call, so a package given out too early at any of these points fails,
    // with the call number in the message.
    for (int calls = 0; s.hasWork(); ++calls)
    {
        EXPECT_EQ (takeSourceAnalysis (s), nullptr) << calls;
        s.run (16);
    }
    const auto package = takeSourceAnalysis (s);
    ASSERT_NE (package, nullptr);
    EXPECT_EQ (package->analysisKey, s.analysisKey);
    // 24 is the depth a Source declares by default; the package keeps it so that a load with
    // another depth can be told apart.
    EXPECT_EQ (package->bitDepth(), 24);
    EXPECT_EQ (package->measurePasses, s.measurementPasses);
    ASSERT_EQ (package->items.items().size(), analysisKindCount);
    EXPECT_EQ (package->items.items()[0].state, ItemState::done);

    // The trace is a copy with buffers of its own.
    ASSERT_NE (package->levelTrace, nullptr);
    // Different node addresses with equal node counts and byte-equal roots show a deep copy.
    // Sharing the buffer would leave the package pointing at freed nodes once the session is gone.
    const EnvelopeIndex& own = *s.levelTrace();
    EXPECT_NE (package->levelTrace->nodes.get(), own.nodes.get());
    EXPECT_EQ (package->levelTrace->nodeCount, own.nodeCount);
    EXPECT_EQ (std::memcmp (package->levelTrace->root(), own.root(), sizeof (EnvelopeNode)), 0);
    // The footprint has to cover more than the trace, as the package also holds the items and
    // their readings.
    EXPECT_GT (package->footprint(), package->levelTrace->memoryCharged);

    // A stopped analysis gives none.
    Session stopped;
    ASSERT_EQ (stopped.apply (loadRequest (source)).code, notRejected);
    // Cancelled straight after the load, before a single step. The session has no work left then,
    // so takeSourceAnalysis must look at more than hasWork.
    cancelWork (stopped, stopped.analysisId);
    EXPECT_EQ (takeSourceAnalysis (stopped), nullptr);
}

TEST (SourceAnalysis, AMatchingPackageIsAdoptedInsteadOfAnalysing)
{
    Source source = sine (2, 0.5);
    const auto package = analysed (source);
    ASSERT_NE (package, nullptr);

    // Declared after the package and so destroyed before it. The session is given a plain pointer,
    // and its trace and readings refer to the package's memory.
    Session s;
    const SessionResult r = applyWithSharedAnalysis (s, 3, source.payload(), package.get());
    ASSERT_EQ (r.code, notRejected);
    EXPECT_EQ (r.tag, 3u);
    // No analysis run was begun, so there is no id to report, although the tag still comes back.
    EXPECT_EQ (r.id, 0u);
    EXPECT_EQ (s.state, SessionState::analysed);
    EXPECT_EQ (s.attachedAnalysis, nullptr);
    EXPECT_EQ (s.adoptedAnalysis, package.get());
    EXPECT_EQ (s.levelTrace(), package->levelTrace.get());
    EXPECT_EQ (s.measurement, nullptr);
    EXPECT_EQ (s.item (AnalysisKind::loudness).readings, package->items.items()[0].readings);
    EXPECT_EQ (s.analysisKey, package->analysisKey);
    EXPECT_TRUE (s.stagesPlaced);
    EXPECT_EQ (s.chain.state, ChainState::resolved) << "the adopted analysis resolves the chain at once";
    EXPECT_TRUE (s.eqCurvesReady);
    EXPECT_EQ (takeSourceAnalysis (s), nullptr); // an adopted package is not packed again

    // The same source again keeps the adoption without looking at the package.
    const SessionResult again = applyWithSharedAnalysis (s, 4, source.payload(), nullptr);
    ASSERT_EQ (again.code, notRejected);
    EXPECT_EQ (s.adoptedAnalysis, package.get());

    // Another source forgets it and analyses its own.
    Source other = sine (2, 0.5, 300.0);
    ASSERT_EQ (s.apply (loadRequest (other)).code, notRejected);
    EXPECT_EQ (s.adoptedAnalysis, nullptr);
    EXPECT_EQ (s.levelTrace(), nullptr);
    EXPECT_EQ (s.state, SessionState::measuring);
    EXPECT_FALSE (s.eqCurvesReady) << "the curves were the other source's";
}

TEST (SourceAnalysis, APackageForAnotherBitDepthRefusesTheLoad)
{
    Source source = sine (2, 0.5);
    const auto package = analysed (source);
    ASSERT_NE (package, nullptr);

    // The samples are the same, but the package was made for 24 bits. The refusal must come before
    // anything is changed: the session still has no source, no channels, generation 0 and no id
    // used up.
    source.bitDepth = 16;
    Session s;
    const SessionResult r = applyWithSharedAnalysis (s, 0, source.payload(), package.get());
    EXPECT_EQ (r.code, rejectedContract);
    EXPECT_EQ (s.state, SessionState::noSource);
    EXPECT_EQ (s.generation, 0u);
    EXPECT_EQ (s.channels, 0u);
    EXPECT_EQ (s.idCounter, 0u);

    // The same payload without the package is accepted by the same session, which shows that the
    // mismatch caused the refusal and that it left nothing behind.
    const SessionResult plain = applyWithSharedAnalysis (s, 0, source.payload(), nullptr);
    EXPECT_EQ (plain.code, notRejected);
    EXPECT_EQ (s.state, SessionState::measuring);
}

TEST (SourceAnalysis, ALevelTraceRecordStartsEmpty)
{
    EnvelopeIndex index;
    // Prepared first so that clearing has something to undo; an index fresh from its constructor
    // might pass without clearState doing anything.
    ASSERT_TRUE (index.prepare (48000, 2, 48000));
    WaveTraceMeter::clearState (index);
    EXPECT_EQ (index.nodes, nullptr);
    EXPECT_EQ (index.leafStarts, nullptr);
    EXPECT_EQ (index.nodeCount, 0u);
    EXPECT_EQ (index.leafCount, 0u);
    EXPECT_EQ (index.levels, 0u);
    EXPECT_EQ (index.accumulator.mode, 0);
    EXPECT_EQ (index.accumulator.a250, 0.0);
    // With no nodes, root() gives null, so callers have to check it before reading through it.
    EXPECT_EQ (index.root(), nullptr);
}

TEST (SourceAnalysis, SessionsInEveryStateAreDestroyedCleanly)
{
    Source source = sine (2, 0.5);
    const auto package = analysed (source);
    // Stage 0 is destroyed right after loading, 1 to 3 after at most 40, 80 and 120 run calls,
    // with stage 2 also cancelled, and stage 4 after adopting the package.
    for (int stage = 0; stage < 5; ++stage)
    {
        auto s = std::make_unique<Session>();
        if (stage == 4)
            applyWithSharedAnalysis (*s, 0, source.payload(), package.get());
        else
            s->apply (loadRequest (source));
        for (int i = 0; i < stage * 40 && s->hasWork(); ++i)
            s->run (16);
        if (stage == 2)
            cancelWork (*s, s->analysisId);
        // The destructor is what is being tested. There is no expectation here: a crash or a
        // memory checker's report is the failure.
        s.reset();
    }
}

TEST (SourceAnalysis, AdoptedForensicsReadingsAreTheSessionsOwnToRewrite)
{
    Source source = sine (2, 0.5);
    // Loaded but never run: it supplies a full set of items and the analysis key that the
    // hand-made package needs to match this source.
    Session scratch;
    ASSERT_EQ (scratch.apply (loadRequest (source)).code, notRejected);

    // A package whose forensics item found 16-bit samples under a declared 24 bits.
    AnalysisItem items[analysisKindCount];
    std::copy (std::begin (scratch.items), std::end (scratch.items), items);
    // The two values belong together: 24 declared bits less 16 used bits leave 8 low bits that are
    // always zero.
    const Observation readings[] { { "grid.minExactPcmBits[0]", 16.0, 1, MeasureReason::none, 0 }, { "grid.alwaysZeroLowBits[0]", 8.0, 1, MeasureReason::none, 0 } };
    AnalysisItem& forensics = items[static_cast<std::size_t> (AnalysisKind::forensics)];
    forensics.state = ItemState::done;
    forensics.reason = MeasureReason::none;
    forensics.readings = readings;
    forensics.readingCount = 2;
    auto package = std::make_shared<SourceAnalysis>();
    package->analysisKey = scratch.analysisKey;
    package->declaredBits = 24;
    package->measurePasses = 1;
    ASSERT_TRUE (package->items.pack (items, analysisKindCount));

    Session s;
    ASSERT_EQ (applyWithSharedAnalysis (s, 0, source.payload(), package.get()).code, notRejected);
    const AnalysisItem& adopted = s.item (AnalysisKind::forensics);
    ASSERT_EQ (adopted.readingCount, 2u);
    // Index 5 is the forensics item. Its readings must be at another address than the package's,
    // unlike the loudness readings, which an adopting session shares.
    EXPECT_NE (adopted.readings, package->items.items()[5].readings);
    EXPECT_EQ (adopted.readings[1].name, "grid.alwaysZeroLowBits[0]");

    // The samples are unchanged, so the adoption stays and only the declared depth differs. The
    // spare low bits are worked out again as 20 - 16 = 4.
    source.bitDepth = 20;
    const SessionResult r = s.apply (loadRequest (source));
    ASSERT_EQ (r.code, notRejected);
    EXPECT_EQ (s.adoptedAnalysis, package.get());
    EXPECT_EQ (s.item (AnalysisKind::forensics).readings[1].value, 4.0);
    EXPECT_EQ (package->items.items()[5].readings[1].value, 8.0); // the shared package is untouched
    // No run call comes between, so these events are from apply itself: the rewritten forensics
    // item is announced once, with its new value.
    const std::vector<SessionEvent> events = eventsOf (s);
    ASSERT_EQ (countKind (events, EventKind::analysisFinished), 1);
    for (const SessionEvent& e : events)
    {
        if (e.kind == EventKind::analysisFinished)
        {
            EXPECT_EQ (e.item.readings[1].value, 4.0);
        }
    }
}

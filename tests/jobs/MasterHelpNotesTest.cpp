#include "core/jobs/TargetCatalogue.h"
#include "core/messages/CoreTexts.h"
#include "core/messages/HelpNotes.h"
#include "core/messages/MasterLog.h"
#include "core/messages/MessageLanguage.h"
#include "core/session/EngineHolder.h"
#include "tests/jobs/support/MasterNoteInputs.h"
#include "tests/session/work/WorkSources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace worksources;
using masternotes::masterNoteInputs;

namespace
{
const std::string dash = "\xE2\x80\x94";

/** A master made for real, with what its notes read. */
struct MadeMaster
{
    HelpNotes inputs;
    std::vector<StoredMessage> messages;
    std::vector<StoredMessage> damageMessages; ///< posted for the master's delivery and grading
    bool finished = false;
    bool graded = false;
};

/** Masters `source` for `targetKey` through a session: the engine is stepped to its end here so
    that its records can be read before the session completes the master and lets the engine go;
    the session then posts the master's notes, which are kept as the job keeps them. A delivery
    then grades the master's damage. */
MadeMaster makeMaster (Source& source, const char* targetKey, bool asTheJobAsks = false)
{
    MadeMaster made;
    auto s = std::make_unique<Session>();
    EXPECT_EQ (s->apply (loadRequest (source)).code, notRejected);
    SessionRequest target;
    target.kind = RequestKind::setTarget;
    target.targetKey = targetKey;
    std::vector<SessionRequest> selection { target };
    std::uint64_t counter = 1;
    if (asTheJobAsks)
        selection = TargetCatalogue::instance().jobRecords (targetKey, {}, counter);
    for (const SessionRequest& request : selection)
        EXPECT_EQ (s->apply (request).code, notRejected) << targetKey;
    runToEnd (*s);
    EXPECT_EQ (s->state, SessionState::analysed);

    SessionRequest request;
    request.kind = RequestKind::master;
    const std::int64_t start = steadyNanoseconds();
    const SessionResult r = s->apply (request);
    EXPECT_EQ (r.code, notRejected);
    for (int i = 0; i < 1000 && s->masterWaiting != 0; ++i)
        s->run (1);
    if (s->engineHolder == nullptr)
    {
        ADD_FAILURE() << "no engine for " << targetKey;
        return made;
    }
    MasterEngine& engine = s->engineHolder->engine;
    std::int32_t step = 0;
    for (int i = 0; i < 1000000 && step == 0; ++i)
        step = engine.step (1024);
    EXPECT_EQ (step, 1) << targetKey;
    made.inputs = masterNoteInputs (engine, targetKey, secondsSince (start));

    for (int call = 0; call < 200000 && ! made.finished; ++call)
    {
        s->run (16);
        for (const SessionEvent& e : eventsOf (*s))
        {
            if (e.itemId != r.id)
                continue;
            if (e.kind == EventKind::note)
                made.messages.push_back (e.note);
            made.finished = made.finished || e.kind == EventKind::masterFinished;
        }
    }
    EXPECT_TRUE (made.finished) << targetKey;
    made.inputs.groups = groupMessages (made.messages);

    SessionRequest deliver;
    deliver.kind = RequestKind::deliver;
    deliver.masterId = r.id;
    const SessionResult d = s->apply (deliver);
    EXPECT_EQ (d.code, notRejected);
    for (int call = 0; call < 200000 && s->hasWork(); ++call)
    {
        s->run (16);
        for (const SessionEvent& e : eventsOf (*s))
            if (e.itemId == d.id && e.kind == EventKind::note)
                made.damageMessages.push_back (e.note);
    }
    EXPECT_EQ (s->masterCount, 1u);
    if (s->masterCount == 1)
    {
        made.graded = s->masters[0].result.grade.status == GradeStatus::graded;
        made.inputs.master.grade = masternotes::gradeFiguresOf (s->masters[0].result.grade);
    }
    return made;
}

std::vector<std::string> linesOf (const std::string& detail)
{
    std::vector<std::string> lines;
    if (detail.empty())
        return lines;
    std::size_t from = 0;
    for (;;)
    {
        const std::size_t at = detail.find ('\n', from);
        lines.push_back (detail.substr (from, at - from));
        if (at == std::string::npos)
            return lines;
        from = at + 1;
    }
}

/** Every note has a label and a value, and neither its value nor any of its lines is empty or
    keeps a "{…}" placeholder. */
void expectComplete (const std::vector<HelpNote>& notes)
{
    for (const HelpNote& note : notes)
    {
        SCOPED_TRACE (note.label);
        EXPECT_FALSE (note.label.empty());
        EXPECT_FALSE (note.value.empty());
        EXPECT_EQ (note.value.find ('{'), std::string::npos) << note.value;
        EXPECT_EQ (note.detail.find ('{'), std::string::npos) << note.detail;
        for (const std::string& line : linesOf (note.detail))
            EXPECT_FALSE (line.empty()) << note.detail;
    }
}

/** The reading notes, the curve notes and the damage note of a master. */
std::vector<HelpNote> everyNote (const MadeMaster& made)
{
    std::vector<HelpNote> notes = made.inputs.allNotes();
    notes.push_back (peaqLine (made.inputs.master.grade, made.damageMessages));
    return notes;
}

// A German provider for every help text: the English wording marked as the provider's, with
// every placeholder the English text has.
std::string germanText (std::string_view language, std::string_view key)
{
    if (language != "de" || englishText (key).empty())
        return {};
    return "[de] " + std::string (englishText (key));
}

/** The masters made once for the tests: "spotify" as the session is asked for it, the same as
    the job asks for it (its curve-4 mode over the row) and a curve mode. */
struct Made
{
    const char* key;
    bool asTheJobAsks;
    std::vector<std::int32_t> curveKinds; ///< the kinds of the notes after the twelve reading notes
    MadeMaster master;
};

class MasterHelpNotes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        made = std::make_unique<std::vector<Made>> (std::vector<Made> {
            { "spotify", false, {}, {} },
            { "spotify", true, { 21 }, {} },
            { "curveDense", true, { 16, 17, 18, 19, 20 }, {} },
        });
        Source source = musicLike();
        for (Made& m : *made)
            m.master = makeMaster (source, m.key, m.asTheJobAsks);
    }

    static void TearDownTestSuite() { made.reset(); }

    void TearDown() override
    {
        setTextProvider ({});
        setMessageLanguage ("en");
    }

    static const MadeMaster& spotify() { return made->front().master; }

    static std::unique_ptr<std::vector<Made>> made;
};

std::unique_ptr<std::vector<Made>> MasterHelpNotes::made;
} // namespace

TEST_F (MasterHelpNotes, TheMastersAreMadeWithTheirResultNotesAndGraded)
{
    for (const Made& m : *made)
    {
        SCOPED_TRACE (std::string (m.key) + (m.asTheJobAsks ? " as the job asks" : ""));
        ASSERT_TRUE (m.master.finished);
        const HelpNotes& n = m.master.inputs;
        EXPECT_TRUE (n.master.passDataPresent);
        EXPECT_GE (n.master.passCount, 1u);
        EXPECT_TRUE (n.master.costsMeasured);
        EXPECT_FALSE (n.groups.groups[3].empty()) << "the costs are told";
        EXPECT_FALSE (n.groups.groups[7].empty()) << "the loudness range is told";
        EXPECT_EQ (n.master.curve.present, ! m.curveKinds.empty());
        EXPECT_TRUE (m.master.graded);
        EXPECT_FALSE (m.master.damageMessages.empty());
    }
    EXPECT_EQ (spotify().inputs.targetName, "Spotify");
    EXPECT_FALSE (spotify().inputs.groups.groups[0].empty()) << "the landing is told";
}

TEST_F (MasterHelpNotes, EveryNoteOfARealMasterRendersInEnglishAndGerman)
{
    for (const Made& m : *made)
    {
        SCOPED_TRACE (std::string (m.key) + (m.asTheJobAsks ? " as the job asks" : ""));
        ASSERT_TRUE (m.master.finished);
        setTextProvider ({});
        ASSERT_TRUE (setMessageLanguage ("en"));
        const std::vector<HelpNote> english = everyNote (m.master);
        ASSERT_EQ (english.size(), 13u + m.curveKinds.size());
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_EQ (english[i].kind, static_cast<std::int32_t> (i + 1));
        for (std::size_t i = 0; i < m.curveKinds.size(); ++i)
            EXPECT_EQ (english[12 + i].kind, m.curveKinds[i]);
        EXPECT_EQ (english.back().kind, 13);
        expectComplete (english);
        // The readings a landed master measured have values, and its damage has words.
        for (const std::size_t i : { 1u, 3u, 4u, 5u, 8u })
            EXPECT_NE (english[i].value, dash) << english[i].label;
        EXPECT_NE (english.back().value, dash);
        EXPECT_NE (english.back().detail.find ("PEAQ ODG "), std::string::npos);

        ASSERT_TRUE (setMessageLanguage ("de"));
        const std::vector<HelpNote> withoutProvider = everyNote (m.master);
        expectComplete (withoutProvider);
        setTextProvider (germanText);
        const std::vector<HelpNote> german = everyNote (m.master);
        expectComplete (german);

        ASSERT_EQ (german.size(), english.size());
        int fromProvider = 0;
        for (std::size_t i = 0; i < german.size(); ++i)
        {
            EXPECT_EQ (german[i].label, english[i].label) << "labels stay English";
            fromProvider += german[i].detail.find ("[de] ") != std::string::npos ? 1 : 0;
        }
        EXPECT_GE (fromProvider, 4 + static_cast<int> (m.curveKinds.size()));
        EXPECT_EQ (withoutProvider[2].detail, english[2].detail) << "the chain lines stay English";
        // The cost and damage messages inside the notes speak German.
        EXPECT_NE (withoutProvider[9].detail, english[9].detail);
        EXPECT_NE (withoutProvider.back().detail, english.back().detail);
    }
}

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
MadeMaster makeMaster (Source& source, const char* targetKey)
{
    MadeMaster made;
    auto s = std::make_unique<Session>();
    EXPECT_EQ (s->apply (loadRequest (source)).code, 0);
    SessionRequest target;
    target.kind = static_cast<std::uint8_t> (RequestKind::setTarget);
    target.targetKey = targetKey;
    EXPECT_EQ (s->apply (target).code, 0);
    runToEnd (*s);
    EXPECT_EQ (s->state, 3);

    SessionRequest request;
    request.kind = static_cast<std::uint8_t> (RequestKind::master);
    const std::int64_t start = steadyNanoseconds();
    const SessionResult r = s->apply (request);
    EXPECT_EQ (r.code, 0);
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
    deliver.kind = static_cast<std::uint8_t> (RequestKind::deliver);
    deliver.masterId = r.id;
    const SessionResult d = s->apply (deliver);
    EXPECT_EQ (d.code, 0);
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
        made.graded = s->masters[0].grade.status == GradeResult::graded;
        made.inputs.master.grade = masternotes::gradeFiguresOf (s->masters[0].grade);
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

class MasterHelpNotes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Source source = musicLike();
        spotify = std::make_unique<MadeMaster> (makeMaster (source, "spotify"));
    }

    static void TearDownTestSuite() { spotify.reset(); }

    void TearDown() override
    {
        setTextProvider ({});
        setMessageLanguage ("en");
    }

    static std::unique_ptr<MadeMaster> spotify;
};

std::unique_ptr<MadeMaster> MasterHelpNotes::spotify;
} // namespace

TEST_F (MasterHelpNotes, ASpotifyMasterOfMusicIsMadeWithItsResultNotes)
{
    ASSERT_TRUE (spotify->finished);
    const HelpNotes& n = spotify->inputs;
    EXPECT_EQ (n.targetName, "Spotify");
    EXPECT_TRUE (n.master.passDataPresent);
    EXPECT_GE (n.master.passCount, 1u);
    EXPECT_TRUE (n.master.costsMeasured);
    EXPECT_FALSE (n.groups.groups[0].empty()) << "the landing is told";
    EXPECT_FALSE (n.groups.groups[3].empty()) << "the costs are told";
    EXPECT_FALSE (n.groups.groups[7].empty()) << "the loudness range is told";
    EXPECT_FALSE (n.master.curve.present);
    EXPECT_TRUE (spotify->graded);
    EXPECT_FALSE (spotify->damageMessages.empty());
}

TEST_F (MasterHelpNotes, EveryNoteOfARealMasterRendersInEnglishAndGerman)
{
    ASSERT_TRUE (spotify->finished);
    const std::vector<HelpNote> english = everyNote (*spotify);
    ASSERT_EQ (english.size(), 13u) << "twelve reading notes, no curve notes, and the damage note";
    for (std::size_t i = 0; i < english.size(); ++i)
        EXPECT_EQ (english[i].kind, static_cast<std::int32_t> (i + 1));
    expectComplete (english);
    // The readings a landed master measured have values.
    for (const std::size_t i : { 1u, 3u, 4u, 5u, 8u })
        EXPECT_NE (english[i].value, dash) << english[i].label;
    EXPECT_EQ (english[0].value, "Spotify");
    EXPECT_NE (english[12].value, dash) << "the graded master's damage has words";
    EXPECT_NE (english[12].detail.find ("PEAQ ODG "), std::string::npos);

    ASSERT_TRUE (setMessageLanguage ("de"));
    const std::vector<HelpNote> withoutProvider = everyNote (*spotify);
    expectComplete (withoutProvider);
    setTextProvider (germanText);
    const std::vector<HelpNote> german = everyNote (*spotify);
    expectComplete (german);

    ASSERT_EQ (german.size(), english.size());
    bool helpTextsFromProvider = false;
    for (std::size_t i = 0; i < german.size(); ++i)
    {
        EXPECT_EQ (german[i].label, english[i].label) << "labels stay English";
        helpTextsFromProvider = helpTextsFromProvider || german[i].detail.find ("[de] ") != std::string::npos;
    }
    EXPECT_TRUE (helpTextsFromProvider);
    EXPECT_EQ (withoutProvider[2].detail, english[2].detail) << "the chain lines stay English";
    // The landing and cost messages inside the notes speak German.
    EXPECT_NE (withoutProvider[4].detail, english[4].detail);
    EXPECT_NE (withoutProvider[9].detail, english[9].detail);
}

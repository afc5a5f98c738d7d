#include "brimvale/store/ProjectStore.h"
#include "brimvale/store/Sqlite.h"

#include "StoreProject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamblet::brimvale;
using storetest::integerOf;
using storetest::Project;

namespace
{
/** A stored master of the project, its file written, so notes can be about it. */
void putMaster (Project& project, std::int32_t number)
{
    Desk::Master master;
    master.number = number;
    master.targetKey = "cd";
    master.targetName = "CD";
    master.file = project.folder.getChildFile ("#" + juce::String (number) + " CD.wav");
    Project::write (master.file, "RIFF");
    project.store->put (master);
}

/** The notes as "id:owner:body:created:edited", owner "-" for the project. */
std::vector<std::string> notesOf (ProjectStore& store)
{
    std::vector<std::string> texts;
    for (const auto& note : store.notes())
        texts.push_back (std::to_string (note.id) + ":" + (note.track ? std::to_string (*note.track) : "-") + ":" + note.body + ":"
                         + std::to_string (note.createdMs) + ":" + std::to_string (note.editedMs));
    return texts;
}

/** The drafts as "owner:note:body", in their stored order. */
std::vector<std::string> draftsOf (ProjectStore& store)
{
    std::vector<std::string> texts;
    for (const auto& draft : store.drafts())
        texts.push_back ((draft.track ? std::to_string (*draft.track) : "-") + ":" + std::to_string (draft.noteId) + ":" + draft.body);
    return texts;
}
} // namespace

// Notes of a master, the original and the project come back with their owners, by id; the same id
// again updates the note in place.
TEST (ProjectStoreNotes, NotesComeBackByIdWithTheirOwners)
{
    Project project;
    putMaster (project, 3);
    project.store->putNote ({ 9, 0, "the original clips", 300, 0 });
    project.store->putNote ({ 2, 3, "too loud", 100, 0 });
    project.store->putNote ({ 5, std::nullopt, "album mix", 200, 0 });
    EXPECT_EQ (notesOf (*project.store), (std::vector<std::string> { "2:3:too loud:100:0", "5:-:album mix:200:0", "9:0:the original clips:300:0" }));

    project.store->putNote ({ 2, 3, "a little too loud", 100, 450 });
    EXPECT_EQ (notesOf (*project.store),
               (std::vector<std::string> { "2:3:a little too loud:100:450", "5:-:album mix:200:0", "9:0:the original clips:300:0" }));

    // Owners as their columns hold them: the pair (track, master), an edit time of 0 as NULL.
    const auto db = project.second();
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM notes WHERE id = 2 AND track = 'master' AND master = 3 AND edited_ms = 450"), 1);
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM notes WHERE id = 5 AND track = 'project' AND master IS NULL AND edited_ms IS NULL"), 1);
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM notes WHERE id = 9 AND track = 'original' AND master IS NULL"), 1);
}

// What the tables refuse leaves nothing behind, and an earlier draft of the owner stays.
TEST (ProjectStoreNotes, RefusedNotesAndDraftsWriteNothing)
{
    Project project;
    putMaster (project, 1);
    project.store->putDraft ({ 1, 0, "first thoughts" });
    project.store->putNote ({ 4, std::nullopt, "kept", 10, 0 });

    struct Case
    {
        const char* name;
        void (*write) (ProjectStore&);
    };
    const Case cases[] = {
        { "a draft of only blanks, tabs and line ends", [] (ProjectStore& s) { s.putDraft ({ 1, 0, " \t\r\n " }); } },
        { "a draft of a master without a row", [] (ProjectStore& s) { s.putDraft ({ 7, 0, "on nothing" }); } },
        { "a draft of a negative owner", [] (ProjectStore& s) { s.putDraft ({ -2, 0, "on nothing" }); } },
        { "a draft editing a note that is not there", [] (ProjectStore& s) { s.putDraft ({ 1, 99, "edit" }); } },
        { "a note with an empty body", [] (ProjectStore& s) { s.putNote ({ 4, std::nullopt, "", 10, 0 }); } },
        { "a note of a master without a row", [] (ProjectStore& s) { s.putNote ({ 5, 7, "on nothing", 10, 0 }); } },
        { "forgetting a draft of an owner without one", [] (ProjectStore& s) { s.forgetDraft (0); } },
        { "forgetting a note that is not there", [] (ProjectStore& s) { s.forgetNote (42); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.write (*project.store);
        EXPECT_EQ (draftsOf (*project.store), (std::vector<std::string> { "1:0:first thoughts" }));
        EXPECT_EQ (notesOf (*project.store), (std::vector<std::string> { "4:-:kept:10:0" }));
    }
}

// One draft per owner: a second one replaces the first and moves to the end; forgetting a note
// takes the draft that edits it; forgetting a draft takes only its owner's.
TEST (ProjectStoreNotes, DraftsAreOnePerOwnerInTheOrderStored)
{
    Project project;
    putMaster (project, 2);
    project.store->putNote ({ 1, 2, "on two", 10, 0 });
    project.store->putDraft ({ std::nullopt, 0, "project draft" });
    project.store->putDraft ({ 2, 1, "editing on two" });
    project.store->putDraft ({ 0, 0, "original draft" });
    EXPECT_EQ (draftsOf (*project.store), (std::vector<std::string> { "-:0:project draft", "2:1:editing on two", "0:0:original draft" }));

    project.store->putDraft ({ std::nullopt, 0, "project draft, again" });
    EXPECT_EQ (draftsOf (*project.store),
               (std::vector<std::string> { "2:1:editing on two", "0:0:original draft", "-:0:project draft, again" }));

    project.store->forgetNote (1);
    EXPECT_EQ (draftsOf (*project.store), (std::vector<std::string> { "0:0:original draft", "-:0:project draft, again" }));
    EXPECT_TRUE (project.store->notes().empty());

    project.store->forgetDraft (0);
    EXPECT_EQ (draftsOf (*project.store), (std::vector<std::string> { "-:0:project draft, again" }));
    project.store->forgetDraft (std::nullopt);
    EXPECT_TRUE (project.store->drafts().empty());
}

// Forgetting a master takes its notes and drafts; those of the others, the original and the
// project stay, also through clearing the whole project.
TEST (ProjectStoreNotes, AForgottenMasterTakesItsNotesAndDrafts)
{
    Project project;
    putMaster (project, 1);
    putMaster (project, 2);
    project.store->putNote ({ 1, 1, "one", 10, 0 });
    project.store->putNote ({ 2, 2, "two", 10, 0 });
    project.store->putNote ({ 3, 0, "original", 10, 0 });
    project.store->putNote ({ 4, std::nullopt, "project", 10, 0 });
    project.store->putDraft ({ 2, 2, "editing two" });
    project.store->putDraft ({ 1, 0, "new on one" });
    project.store->putDraft ({ 0, 3, "editing the original's" });

    project.store->forget (2);
    EXPECT_EQ (notesOf (*project.store), (std::vector<std::string> { "1:1:one:10:0", "3:0:original:10:0", "4:-:project:10:0" }));
    EXPECT_EQ (draftsOf (*project.store), (std::vector<std::string> { "1:0:new on one", "0:3:editing the original's" }));

    project.store->forgetAll();
    EXPECT_EQ (notesOf (*project.store), (std::vector<std::string> { "3:0:original:10:0", "4:-:project:10:0" }));
    EXPECT_EQ (draftsOf (*project.store), (std::vector<std::string> { "0:3:editing the original's" }));
}

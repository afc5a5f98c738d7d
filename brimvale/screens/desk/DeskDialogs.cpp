// The desk screen's questions and notices, its keys, and opening, closing and deleting tracks
// and projects.

#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/desk/DeskScreen.h"
#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/ProjectStore.h"
#include "brimvale/store/RecentProjects.h"

#include <algorithm>

namespace tamblet::brimvale
{
namespace
{
// The path is held as UTF-8 bytes and is decoded as such, which keeps accented names intact.
juce::File fileOf (const Measured& measured)
{
    return juce::File (juce::String::fromUTF8 (measured.path.c_str()));
}

/** The project was opened from its own copy and the original it was copied from is gone: the
    copy is the only one there is. */
bool onlyCopy (const juce::File& folder, const juce::File& source)
{
    // A source that does not lie directly in the folder is a file of its own, which stays when the
    // folder goes.
    if (source.getParentDirectory() != folder)
        return false;
    const auto header = readProjectHeader (folder);
    // Without a readable header or a recorded source nothing shows that another file exists, so
    // the answer leans towards the copy being the only one.
    if (! header.has_value() || header->source.isEmpty())
        return true;
    const juce::File original (header->source);
    // The header may name the copy itself, and that is no second file although it exists on disk.
    return original == source || ! original.existsAsFile();
}
} // namespace

bool DeskScreen::isFinalReport() const
{
    // A report can be present while the measuring still goes on; it is final only once that has
    // ended.
    return track.report().has_value() && ! track.measuring();
}

// Opening and closing a track

void DeskScreen::reportChanged()
{
    // Three cases meet here: a report of another file opens it in the runner, a final report also
    // has its measurement kept and updates the listening, and a report that is gone closes the
    // source. This may run several times for one file, so the opening depends on the file
    // differing from the runner's.
    resized();
    if (track.report().has_value())
    {
        const juce::File file = fileOf (*track.report());
        const bool final = isFinalReport();
        if (final)
        {
            // The track itself counts as already heard at 0 dB, so playActive() below calls the
            // player only when another file is active or the gain is not 0.
            lastPlayed = file;
            lastGain = 0.0;
        }
        if (file != masterRunner.sourceFile())
        {
            // An open question or note was about the previous track, so both go before the runner
            // changes its source.
            confirm.dismiss();
            if (notes != nullptr)
                notes->close();
            recent.hide();
            masterRunner.open (file);
        }
        if (final)
        {
            const double seconds = track.report()->report.seconds;
            // The closest zoom shows 0.02 s, given as a share of the length: 200 s gives 0.0001. A
            // length of 0 cannot be divided by and takes the fixed share 0.002.
            deskModel.setMinSpan (seconds > 0.0 ? 0.02 / seconds : 0.002);
            // A measurement that storedMeasurement() has just read from the project is not handed
            // back for keeping. The mark is cleared afterwards, so a later fresh measurement of
            // the same file is kept.
            if (file != pendingStored)
                masterRunner.keepSourceMeasuring (*track.report());
            pendingStored = juce::File();
            playActive (false);
        }
        resized();
        return;
    }
    // With neither a report nor an open source there is nothing to close; build() comes here in
    // that state when the desk starts empty.
    if (masterRunner.sourceFile() == juce::File())
        return;
    closePopups();
    confirm.dismiss();
    masterRunner.closeSource();
    pendingStored = juce::File();
    lastPlayed = juce::File();
    lastGain = 0.0;
    showRecent();
    resized();
}

std::optional<Measured> DeskScreen::storedMeasurement (const juce::File& file)
{
    // Looks in the project folder that belongs to the file and, when a measurement is found, marks
    // the file in pendingStored for reportChanged() to see. When none is found the mark stays as
    // it was.
    auto stored = readStoredSource (projectFolderForSource (file), file);
    if (stored.has_value())
        pendingStored = file;
    return stored;
}

std::vector<DeskScreen::RecentFile> DeskScreen::recentFiles (int maxCount)
{
    const juce::File current = track.report().has_value() ? fileOf (*track.report()) : juce::File();
    std::vector<RecentFile> files;
    for (const RecentProject& project : listProjects (maxCount))
    {
        RecentFile entry;
        entry.file = project.file;
        entry.label = project.file.getFileName();
        // The open file may be the project's copy or the source it came from. Without a track
        // `current` is empty, and the first test keeps it from matching an empty source.
        entry.current = current != juce::File() && (current == project.file || current == project.source);
        files.push_back (std::move (entry));
    }
    return files;
}

// The recent projects

void DeskScreen::toggleRecent (juce::Rectangle<int>)
{
    toggleProjects();
}

void DeskScreen::showAllProjects()
{
    if (! recent.isVisible())
        toggleProjects();
}

void DeskScreen::toggleProjects()
{
    if (recent.isVisible())
    {
        recent.hide();
        return;
    }
    closePopups();
    showRecent();
}

void DeskScreen::showRecent()
{
    // The list gets the open track's file, or an empty one without a track. keepDropClear() then
    // has the last word on whether the list stays.
    recent.show (track.report().has_value() ? fileOf (*track.report()) : juce::File());
    recent.toFront (false);
    keepDropClear();
}

void DeskScreen::keepDropClear()
{
    // An empty list on an empty desk would only cover the drop area, so it is hidden. With a track
    // open it stays, even without rows.
    if (! track.report().has_value() && recent.rows().empty())
        recent.hide();
}

void DeskScreen::removeProject (const juce::File& folder)
{
    // The same guards as deleting the open project: a folder that is no project, or that holds
    // the user's own file under another name, is never moved to the Trash.
    if (! isProjectFolder (folder))
    {
        showMessage (words ("notDeletedTitle"), wordsWith ("notDeletedTrash", folder.getFullPathName()));
        return;
    }
    const auto header = readProjectHeader (folder);
    const juce::File source = header.has_value() ? juce::File (header->source) : juce::File();
    if (! belongsToProject (folder, source))
    {
        showMessage (words ("notDeletedTitle"), wordsWith ("notDeletedInside", source.getFileName()));
        return;
    }
    if (moveToTrash && moveToTrash (folder))
    {
        // The list is read again only after the move succeeded, and it may have lost its last row
        // by that.
        recent.refresh();
        keepDropClear();
    }
}

// Keys

std::vector<DeskScreen::Shortcut> DeskScreen::deskKeyRows()
{
    const juce::String arrows = juce::String::fromUTF8 ("\u2190 \u2192");
    return {
        { words ("keySpace"), words ("keyPlay") },
        { juce::String::fromUTF8 ("0\u20139"), words ("keyBlock") },
        { arrows, words ("keyStep") },
        { "Shift " + arrows, words ("keyStepFive") },
        { juce::String::fromUTF8 ("+ \u2212"), words ("keyZoom") },
        { "Home", words ("keyHome") },
        { "Esc", words ("keyEsc") },
    };
}

bool DeskScreen::handleKey (const juce::KeyPress& key)
{
    // A visible question takes the keys first, then the list of recent projects, and only then the
    // desk, so a digit pressed in either does not switch the active block. The result says whether
    // the key was used.
    if (confirm.isVisible())
        return confirm.handleKey (key);
    if (recent.isVisible())
        return recent.handleKey (key);

    const juce::juce_wchar typed = key.getTextCharacter();
    if (typed >= '0' && typed <= '9')
    {
        // The digits follow each other in the character set, so '3' - '0' is 3. A number that
        // cannot be listened to changes nothing, yet the key counts as used.
        const std::int32_t number = typed - '0';
        if (deskModel.listenable (number))
            deskModel.setActive (number);
        return true;
    }
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        const double step = key.getModifiers().isShiftDown() ? 5.0 : 1.0;
        // Steps back stop at the start: Shift and left at 3 s give 3 - 5 = -2, which is raised to
        // 0.
        seekTo (std::max (0.0, track.position() + (code == juce::KeyPress::leftKey ? -step : step)));
        return true;
    }
    // '=' counts as plus and, below, '_' as minus, because on common layouts each shares a key
    // with its sign and Shift need not be right.
    if (typed == '+' || typed == '=')
    {
        zoom (2.0);
        return true;
    }
    if (typed == '-' || typed == '_')
    {
        zoom (0.5);
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        // Escape works in steps: one press closes the open popups, and only a press that finds
        // none stops the playing. Without a stop handler the play position returns to the start
        // instead.
        if (! closePopups())
        {
            if (onStop)
                onStop();
            else
                track.setPosition (0.0);
        }
        return true;
    }
    return false;
}

void DeskScreen::showKeys (const std::vector<Shortcut>& shortcuts)
{
    closePopups();
    dorvel::ConfirmDialog::Message message = dorvel::okMessage (words ("keysTitle"), {});
    message.rows = shortcuts;
    // The caller's shortcuts come first, then the desk's own. The rows belong to a temporary that
    // lives through the loop, so they can be moved out.
    for (auto& row : deskKeyRows())
        message.rows.push_back (std::move (row));
    confirm.ask (dialogHost(), std::move (message), {}, {});
}

// Questions and notices

void DeskScreen::showMessage (const juce::String& title, const juce::String& text)
{
    confirm.ask (dialogHost(), dorvel::okMessage (title, text), {}, {});
}

void DeskScreen::tellStoreRefused (StoreRefusal refusal, const juce::File& file, const juce::String& reason)
{
    const juce::String path = file.getFullPathName();
    juce::String why;
    // The first five refusals name the file; the last two have only the reason the store gave.
    // There is no default branch, so a value added to the enum needs its own case, or the sentence
    // stays empty.
    switch (refusal)
    {
        case StoreRefusal::damaged: why = wordsWith ("storeDamaged", path); break;
        case StoreRefusal::newer: why = wordsWith ("storeNewer", path); break;
        case StoreRefusal::unwritable: why = wordsWith ("storeUnwritable", path); break;
        case StoreRefusal::notProject: why = wordsWith ("storeNotProject", path); break;
        case StoreRefusal::busy: why = wordsWith ("storeBusy", path); break;
        // Nothing more is known than what the store said.
        case StoreRefusal::none:
        case StoreRefusal::failed: why = wordsWith ("storeFailed", reason); break;
    }
    showMessage (words ("storeRefusedTitle"), why + "\n" + words ("storeKeptAsFiles"));
}

void DeskScreen::tellStoreDelayed (const StoreDelay& delay, const juce::StringArray& names)
{
    if (delay.kind == StoreDelay::Kind::caughtUp)
    {
        showMessage (words ("storeCaughtUpTitle"), words ("storeCaughtUp"));
        return;
    }
    // The names are copied so that the project's own rows can join them in one list parted by
    // commas.
    juce::StringArray concerned (names);
    if (delay.project)
        concerned.add (words ("storeProjectRows"));
    const bool lost = delay.kind == StoreDelay::Kind::lost;
    showMessage (words (lost ? "storeLostTitle" : "storeWaitingTitle"),
                 wordsWith (lost ? "storeLost" : "storeWaiting", concerned.joinIntoString (", ")));
}

void DeskScreen::askClearProject()
{
    if (! hasOpenProject())
        return;
    closePopups();
    // The source is copied into the callback because another track may be open by the time the
    // answer comes; the callback then does nothing.
    const juce::File source = masterRunner.sourceFile();
    dorvel::ConfirmDialog::Message message;
    message.kind = dorvel::ConfirmDialog::question;
    message.title = words ("clearProjectTitle");
    message.message = wordsWith ("clearProjectMessage", source.getFileName());
    message.confirmText = words ("clearProject");
    confirm.ask (dialogHost(), std::move (message), [this, source] {
        if (masterRunner.sourceFile() != source)
            return;
        if (notes != nullptr)
            notes->close();
        masterRunner.clearProject();
        deskModel.setHeights (66, false, false);
    }, {});
}

void DeskScreen::askClipped()
{
    if (! hasOpenProject())
        return;
    const juce::File source = masterRunner.sourceFile();
    dorvel::ConfirmDialog::Message message;
    message.kind = dorvel::ConfirmDialog::question;
    message.title = words ("clippedTitle");
    message.message = words ("clippedMessage");
    message.confirmText = words ("clippedMaster");
    // The consent holds only for the track it was asked about, so the source is compared again
    // when the answer comes.
    confirm.ask (dialogHost(), std::move (message), [this, source] {
        if (masterRunner.sourceFile() == source)
            masterRunner.consentClipped();
    }, {});
}

void DeskScreen::askDeleteProject()
{
    if (! masterRunner.projectFolder().has_value())
        return;
    closePopups();
    const juce::File folder = *masterRunner.projectFolder();
    const juce::File source = masterRunner.sourceFile();
    // The guards run before the question, so nobody confirms a deletion that would be refused.
    // deleteProject() tests again after the answer, since the state may have changed by then.
    if (! isProjectFolder (folder))
    {
        showMessage (words ("notDeletedTitle"), wordsWith ("notDeletedTrash", folder.getFullPathName()));
        return;
    }
    if (! belongsToProject (folder, source))
    {
        showMessage (words ("notDeletedTitle"), wordsWith ("notDeletedInside", source.getFileName()));
        return;
    }
    dorvel::ConfirmDialog::Message message;
    message.kind = dorvel::ConfirmDialog::dangerousQuestion;
    message.title = words ("deleteProjectTitle");
    message.message = wordsWith (onlyCopy (folder, source) ? "deleteProjectOnlyCopy" : "deleteProjectMessage",
                                 source.getFileName());
    message.confirmText = words ("deleteProject");
    message.otherText = words ("deleteProjectAgain");
    confirm.ask (dialogHost(), std::move (message), [this, folder] { deleteProject (folder); }, {});
}

void DeskScreen::deleteProject (const juce::File& folder)
{
    // The folder must still be the open project's, as the project may have been closed or swapped
    // while the question stood.
    const auto& open = masterRunner.projectFolder();
    if (! open.has_value() || *open != folder || ! belongsToProject (folder, masterRunner.sourceFile()))
        return;
    // The order matters: the making stops first, then the track is closed, which lets
    // reportChanged() close the source. A source still open afterwards means that the closing did
    // not go through, and the folder stays.
    masterRunner.stopMaking();
    if (onCloseTrack)
        onCloseTrack();
    else
        track.clear();
    if (masterRunner.sourceFile() != juce::File())
        return;
    // A file job may still be writing into the folder: it goes to the Trash only once they stopped.
    const bool stopped = masterRunner.stopIo (10000);
    const bool trashed = stopped && moveToTrash && moveToTrash (folder);
    recent.refresh();
    keepDropClear();
    if (! trashed)
        showMessage (words ("notDeletedTitle"), wordsWith ("notDeletedTrash", folder.getFullPathName()));
}

void DeskScreen::askUsage()
{
    // The question is put only while no answer is on record; both buttons hand one to set().
    if (consent == nullptr || consent->state() != dorvel::UsageConsent::State::notAsked)
        return;
    auto message = dorvel::choiceMessage (words ("usageTitle"), words ("usageMessage"), words ("usageSend"),
                                          words ("usageDontSend"));
    confirm.ask (dialogHost(), std::move (message), [this] { consent->set (true); }, [this] { consent->set (false); });
}
} // namespace tamblet::brimvale

#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/desk/Edition.h"
#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/screens/DeskMenuLook.h"
#include "brimvale/screens/desk/BlockStack.h"
#include "brimvale/screens/desk/DeltaView.h"
#include "brimvale/screens/desk/DeskToolbar.h"
#include "brimvale/screens/desk/GainLane.h"
#include "brimvale/screens/desk/LegendBar.h"
#include "brimvale/screens/desk/MastersPanel.h"
#include "brimvale/screens/desk/MeasurementsDrawer.h"
#include "brimvale/screens/desk/NotesPanel.h"
#include "brimvale/screens/desk/RecentPanel.h"
#include "brimvale/screens/desk/SetupPanel.h"
#include "brimvale/screens/desk/TargetPicker.h"
#include "brimvale/screens/desk/TimeRuler.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/app/UsageConsent.h"
#include "dorvel/app/shell/TrackScreen.h"
#include "dorvel/widgets/ConfirmDialog.h"
#include "dorvel/widgets/DropZone.h"
#include "mcpclients/Registry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tamblet::brimvale
{
/** The desktop program's screen: the open track's desk with its masters, and every panel around
    it. It owns the desk, the master runner and the downloads, builds its panels once it finds
    itself in the application's content, lays them out, opens and closes the popups, routes each
    panel's callbacks to the desk, the runner or the shell, and asks the desk's questions. Before
    a track opens (when there are any), and on demand, the recent projects cover it. Message thread only. */
class DeskScreen final : public dorvel::TrackScreen,
                         public dorvel::TrackModel::Listener,
                         public Desk::Listener
{
public:
    /** A screen on the shell's track model, which outlives it, for the edition. Only the drop zone
        and the recent projects exist until the screen is placed in an application content. */
    DeskScreen (dorvel::TrackModel& track, Edition edition);
    ~DeskScreen() override;

    DeskScreen (const DeskScreen&) = delete;
    DeskScreen& operator= (const DeskScreen&) = delete;

    /** Moves a project folder to the Trash; true when it went. Tests replace it. */
    std::function<bool (const juce::File&)> moveToTrash;

    /** The AI-client registry the setup panel's rows edit; kept for a setup panel made later. */
    void useRegistry (std::shared_ptr<const mcpclients::Registry> clients);

    // The shell's operations

    juce::Component* headerComponent() override;
    void showPlaying (bool isPlaying) override;
    bool handleKey (const juce::KeyPress& key) override;
    std::optional<Measured> storedMeasurement (const juce::File& file) override;
    bool hasProjects() override { return true; }
    void toggleRecent (juce::Rectangle<int> anchor) override;
    void showAllProjects() override;
    std::vector<RecentFile> recentFiles (int maxCount) override;
    bool hasOpenProject() override;
    bool hasKeysSheet() override { return true; }
    void showKeys (const std::vector<Shortcut>& shortcuts) override;
    void askClearProject() override;
    void askDeleteProject() override;
    void setVersion (juce::String text, std::function<bool()> newerRelease) override;
    void useSettings (juce::PropertiesFile& file) override;
    void useConsent (dorvel::UsageConsent& given) override;
    void askUsage() override;

    // What both halves of the screen use

    /** The component the screen's questions are shown over: the window's content when the screen
        is in a window, else its top-level component, else the screen. */
    juce::Component& dialogHost();
    /** Hides the setup panel, the target picker, the masters panel and the notes panel, each only
        when it shows; whether any did. */
    bool closePopups();
    /** Zooms by the factor about the play position when it is in view, else about the view's
        middle; 0 or less shows the whole track. */
    void zoom (double factor);
    /** Shows the track's notes (the project's, the original's or a master's), composing a new one
        with `add`. Nothing before the panels exist. */
    void showNotes (Notes::Track track, bool add);
    /** Hands the shell the active block's file at its listening gain; `switched` when the active
        block just changed, which plays from the cue or the pre-roll as the desk says. */
    void playActive (bool switched);
    /** A notice with one OK button. */
    void showMessage (const juce::String& title, const juce::String& text);
    /** Tells that the opened project's file was refused, left as it is, with why, and that the
        masters made now are kept only as files. */
    void tellStoreRefused (StoreRefusal refusal, const juce::File& file, const juce::String& reason);
    /** Tells that writes wait on project.db, are all in again, or were given up, naming the
        masters concerned. */
    void tellStoreDelayed (const StoreDelay& delay, const juce::StringArray& names);
    /** Asks whether to master the original although it clips. */
    void askClipped();
    /** Moves the open project's folder to the Trash once it still is the one asked about; the
        track closes first and the file jobs must have stopped. */
    void deleteProject (const juce::File& folder);

    /** The desk's rows of the keys sheet, in their order. */
    static std::vector<Shortcut> deskKeyRows();

    // Readers for the program and its tests

    Desk& desk() noexcept { return deskModel; }
    MasterRunner& runner() noexcept { return masterRunner; }
    dorvel::ConfirmDialog& dialog() noexcept { return confirm; }
    dorvel::DropZone& dropZone() noexcept { return drop; }
    RecentPanel& recentPanel() noexcept { return recent; }
    /** Null until the screen is built; likewise the panels below. */
    DeskToolbar* toolbar() noexcept { return toolbarPanel.get(); }
    TimeRuler* ruler() noexcept { return rulerPanel.get(); }
    BlockStack* blockStack() noexcept { return stack.get(); }
    MeasurementsDrawer* drawer() noexcept { return drawerPanel.get(); }
    LegendBar* legend() noexcept { return legendBar.get(); }
    GainLane* gainLane() noexcept { return grLane.get(); }
    DeltaView* deltaView() noexcept { return delta.get(); }
    SetupPanel* setupPanel() noexcept { return setup.get(); }
    TargetPicker* targetPicker() noexcept { return picker.get(); }
    MastersPanel* mastersPanel() noexcept { return masters.get(); }
    NotesPanel* notesPanel() noexcept { return notes.get(); }
    bool isBuilt() const noexcept { return toolbarPanel != nullptr; }
    bool allowsFit() const noexcept { return fitAllowed; }

    void mouseDown (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void reportChanged() override;
    void positionChanged() override;
    void sourceChanged() override;

    void mastersChanged() override;
    void masterChanged (std::int32_t number) override;
    void activeChanged() override;
    void lookChanged() override;

private:
    void build();
    void connect();
    void storeLook();
    void placePopups (int popupTop);
    /** The seek the ruler, the blocks and the arrow keys ask for: the shell's, else the model's. */
    void seekTo (double seconds);
    void toggleProjects();
    /** Shows the recent projects in front, the open track's as the current one; hides them
        again while no track is open and they list no project. */
    void showRecent();
    /** Hides the recent projects while no track is open and they list no project: such a card
        only repeats the drop zone under it, over its words. */
    void keepDropClear();
    void removeProject (const juce::File& folder);
    juce::Rectangle<int> inScreen (juce::Component& part) const;
    bool isFinalReport() const;

    dorvel::TrackModel& track;
    DeskMenuLook menuLook;
    Desk deskModel;
    MasterRunner masterRunner;
    bool fitAllowed = false;
    std::unique_ptr<Downloads> downloads;
    std::unique_ptr<DeskToolbar> toolbarPanel;
    std::unique_ptr<TimeRuler> rulerPanel;
    std::unique_ptr<BlockStack> stack;
    std::unique_ptr<MeasurementsDrawer> drawerPanel;
    std::unique_ptr<LegendBar> legendBar;
    std::unique_ptr<GainLane> grLane;
    std::unique_ptr<DeltaView> delta;
    std::unique_ptr<SetupPanel> setup;
    std::shared_ptr<const mcpclients::Registry> registry;
    std::unique_ptr<TargetPicker> picker;
    /** The file whose measurement came from its project: it is not stored again. */
    juce::File pendingStored;
    std::unique_ptr<MastersPanel> masters;
    std::unique_ptr<NotesPanel> notes;
    std::int32_t lastActive = 0;
    dorvel::DropZone drop;
    RecentPanel recent;
    dorvel::ConfirmDialog confirm;
    juce::PropertiesFile* settings = nullptr;
    dorvel::UsageConsent* consent = nullptr;
    juce::File lastPlayed;
    double lastGain = 0.0;
    bool playing = false;
    bool toolbarTaken = false;
};
} // namespace tamblet::brimvale

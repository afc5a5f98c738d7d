/*
 * Builds the desk screen, lays it out and connects its parts to the models, the runner and the
 * shell's callbacks. The parts are created only once the screen sits inside the application's
 * content, so until then the methods meet null pointers and keep what they are given for build().
 * Afterwards the parts report through callbacks set in connect(), while changes of the track and
 * the desk model arrive through listener methods that mostly end in resized() or playActive(). The
 * former derives visibility and bounds from the models, the latter decides whether the player
 * needs a new file, gain or start.
 */
#include "brimvale/screens/desk/DeskScreen.h"

#include "brimvale/desk/ListenGain.h"
#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/desk/BlockGeometry.h"
#include "brimvale/screens/desk/LaneHeights.h"
#include "brimvale/shared/ChangeHook.h"
#include "brimvale/shared/OwnTarget.h"
#include "brimvale/store/RecentProjects.h"
#include "dorvel/app/shell/AppContent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamblet::brimvale
{
namespace
{
const juce::Colour background { 0xff090613 };

/** Adds the listener to the component and every component inside it. */
void listenToAll (juce::Component& component, juce::MouseListener* listener)
{
    // The `true` asks JUCE for the events of nested children as well, so components added inside
    // later are heard too.
    component.addMouseListener (listener, true);
}

/** Whether `pressed` is `panel` or lies inside it. */
bool within (const juce::Component* pressed, const juce::Component& panel)
{
    // The panel itself is tested apart because isParentOf() is true only for components inside it.
    return pressed != nullptr && (pressed == &panel || panel.isParentOf (pressed));
}
} // namespace

// The Trash function is a member that can be replaced. The shell's callbacks are looked up when an
// event comes and not here, as the shell may set them after the construction.
DeskScreen::DeskScreen (dorvel::TrackModel& trackModel, Edition edition)
    : moveToTrash ([] (const juce::File& folder) { return files::trash (folder); }),
      track (trackModel),
      deskModel (edition),
      masterRunner (deskModel),
      drop (trackModel)
{
    drop.onClick = [this] {
        if (onChooseFile)
            onChooseFile();
    };
    addAndMakeVisible (drop);

    recent.onOpen = [this] (const juce::File& file) {
        if (onOpen)
            onOpen (file);
    };
    recent.onOpenFile = [this] {
        if (onChooseFile)
            onChooseFile();
    };
    recent.onRemove = [this] (const juce::File& folder) { removeProject (folder); };
    recent.onSort = [this] (RecentSort sort) {
        // Without settings, which is also the state while useSettings() reads them in, a new order
        // is not stored.
        if (settings == nullptr)
            return;
        putRecentSort (sort, *settings);
        settings->saveIfNeeded();
    };
    addChildComponent (recent);
    // An empty desk starts with the recent projects; a track that is already there leaves them
    // hidden.
    if (! track.report().has_value())
        showRecent();

    // Both models keep a plain pointer to this screen, so the destructor has to remove it again.
    track.listeners().add (this);
    deskModel.addListener (this);
    masterRunner.onClipped = [this] { askClipped(); };
    masterRunner.onFitOutcome = [this] (FitOutcome outcome) {
        showMessage (words ("fitPrecisely"), words (outcome == 1 ? "fitNotNeeded" : "fitNotFound"));
    };
    masterRunner.onStoreRefused = [this] (StoreRefusal refusal, const juce::File& file, const juce::String& reason) {
        tellStoreRefused (refusal, file, reason);
    };
    masterRunner.onStoreDelayed = [this] (const StoreDelay& delay, const juce::StringArray& names) {
        tellStoreDelayed (delay, names);
    };
    masterRunner.onNotTrashed = [this] (const juce::File& file) {
        showMessage (words ("masterNotDeletedTitle"), wordsWith ("masterNotDeletedTrash", file.getFullPathName()));
    };
}

DeskScreen::~DeskScreen()
{
    // The notes close while the whole screen still exists. The runner is a member and outlives
    // this body, so its callbacks are emptied first: one called during its own destruction would
    // otherwise reach into a screen already partly gone.
    if (notes != nullptr)
        notes->close();
    masterRunner.onClipped = nullptr;
    masterRunner.onFitOutcome = nullptr;
    masterRunner.onStoreRefused = nullptr;
    masterRunner.onStoreDelayed = nullptr;
    masterRunner.onNotTrashed = nullptr;
    track.listeners().remove (this);
    deskModel.removeListener (this);
}

void DeskScreen::useRegistry (std::shared_ptr<const mcpclients::Registry> clients)
{
    // Kept even when the setup panel exists, and handed over by build() when it does not yet.
    registry = std::move (clients);
    if (setup != nullptr)
    {
        setup->useRegistry (registry, {});
        resized();
    }
}

// The shell's operations

juce::Component* DeskScreen::headerComponent()
{
    if (toolbarPanel == nullptr)
        return nullptr;
    // The screen still owns the toolbar and lends out only the pointer. The flag makes resized()
    // leave out the toolbar's row and start the popups near the top edge; null comes back before
    // build().
    toolbarTaken = true;
    removeChildComponent (toolbarPanel.get());
    toolbarPanel->setInScreen (false);
    // Clicks on the toolbar in the header still close the desk's popups.
    listenToAll (*toolbarPanel, this);
    resized();
    return toolbarPanel.get();
}

void DeskScreen::showPlaying (bool isPlaying)
{
    // Remembered because build() may create the toolbar later and sets its state from this.
    playing = isPlaying;
    if (toolbarPanel != nullptr)
        toolbarPanel->setPlaying (isPlaying);
}

bool DeskScreen::hasOpenProject()
{
    return masterRunner.sourceFile() != juce::File();
}

void DeskScreen::setVersion (juce::String text, std::function<bool()> newerRelease)
{
    if (legendBar != nullptr)
        legendBar->setVersion (text, std::move (newerRelease));
}

void DeskScreen::useSettings (juce::PropertiesFile& file)
{
    // Nothing is written back while the stored values are read in.
    settings = nullptr;
    recent.setSort (recentSort (file));
    // A missing or unknown value reads as smooth.
    deskModel.setScroll (file.getValue ("scroll") == "pages" ? ScrollMode::pages : ScrollMode::smooth);
    // The two figures count only as a pair; with one key missing the model keeps its own target.
    if (file.containsKey ("ownLufs") && file.containsKey ("ownDbtp"))
        deskModel.setOwnTarget (snapOwnTarget ({ file.getDoubleValue ("ownLufs", 0.0), file.getDoubleValue ("ownDbtp", 0.0) }));
    settings = &file;
}

void DeskScreen::useConsent (dorvel::UsageConsent& given)
{
    consent = &given;
    if (setup != nullptr)
    {
        setup->useConsent (consent);
        resized();
    }
}

// Building

void DeskScreen::parentHierarchyChanged()
{
    // JUCE calls this on changes anywhere up the chain of parents, so the toolbar's existence
    // marks the screen as built and keeps build() to a single run.
    if (toolbarPanel != nullptr)
        return;
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (auto* content = dynamic_cast<dorvel::AppContent*> (parent))
        {
            // The colours and the fit option are taken before build(), which passes the look to
            // the parts and reads the option.
            menuLook.copyMenuColours (content->getLookAndFeel());
            fitAllowed = content->screenOption();
            build();
            return;
        }
    }
}

void DeskScreen::build()
{
    // The order follows the dependencies: the block stack and the drawer take a reference to the
    // downloads, so these come first. The host of dialogs is passed as a function because it
    // depends on where the screen sits when a dialog opens.
    downloads = std::make_unique<Downloads> (deskModel, &track, &masterRunner, &menuLook, confirm,
                                             [this] { return &dialogHost(); });
    toolbarPanel = std::make_unique<DeskToolbar> (deskModel, track, &menuLook);
    rulerPanel = std::make_unique<TimeRuler> (deskModel, track);
    stack = std::make_unique<BlockStack> (deskModel, track, masterRunner, *downloads, &menuLook);
    drawerPanel = std::make_unique<MeasurementsDrawer> (deskModel, track, *downloads);
    legendBar = std::make_unique<LegendBar> (deskModel);
    grLane = std::make_unique<GainLane> (deskModel, track);
    delta = std::make_unique<DeltaView> (deskModel, track, masterRunner);
    setup = std::make_unique<SetupPanel> (deskModel, track, &menuLook);
    // What came in through useRegistry() and useConsent() before the panel existed is handed over
    // now.
    if (registry != nullptr)
        setup->useRegistry (registry, {});
    if (consent != nullptr)
        setup->useConsent (consent);
    picker = std::make_unique<TargetPicker> (deskModel, &menuLook);
    masters = std::make_unique<MastersPanel> (deskModel);
    notes = std::make_unique<NotesPanel> (deskModel);

    // Comes after all the parts exist, since it dereferences them to set their callbacks.
    connect();
    drawerPanel->menuLook = &menuLook;
    for (juce::Component* part : std::initializer_list<juce::Component*> {
             toolbarPanel.get(), rulerPanel.get(), stack.get(), drawerPanel.get(), legendBar.get(), grLane.get(), delta.get() })
        addAndMakeVisible (part);
    // Added without being shown, unlike the parts above; the toolbar's buttons bring them up.
    for (juce::Component* popup : std::initializer_list<juce::Component*> { setup.get(), picker.get(), masters.get(), notes.get() })
        addChildComponent (popup);

    stack->onNotes = [this] (int number, bool add) { showNotes (Notes::Track (number), add); };
    // Without the option the stack gets no fit handler at all.
    if (fitAllowed)
        stack->setOnFit ([this] (int number) { masterRunner.fitFrom (number); });
    notes->onHeightChanged = [this] { resized(); };

    // The presses on the children reach mouseDown() this way, which closes the popups. The loop
    // covers only children present now, so it follows the adding.
    for (auto* child : getChildren())
        listenToAll (*child, this);
    drop.toFront (false);
    recent.toFront (false);
    toolbarPanel->setPlaying (playing);
    // Catches up with a track that was opened before the parts existed; the changes it announced
    // then had nothing to show them.
    reportChanged();
    resized();
}

void DeskScreen::connect()
{
    toolbarPanel->onGo = [this] {
        if (picker->isVisible())
            picker->close();
        // The runner is given the wished keys as they stand at the press, after the picker has
        // closed.
        masterRunner.go (deskModel.wishedKeys());
    };
    toolbarPanel->onStop = [this] { masterRunner.stopMaking(); };
    toolbarPanel->onModes = [this] {
        if (notes->isVisible())
            notes->close();
        // A second press on the same button closes the picker. Otherwise the other popups go first
        // and resized() places the picker by its present size before it is shown.
        if (picker->isVisible())
        {
            picker->close();
            return;
        }
        setup->setVisible (false);
        masters->setVisible (false);
        notes->close();
        resized();
        picker->setVisible (true);
        picker->toFront (false);
    };
    picker->onSizeChanged = [this] { resized(); };
    toolbarPanel->onZoom = [this] (double factor) { zoom (factor); };
    toolbarPanel->onPlay = [this] {
        if (onTogglePlay)
            onTogglePlay();
    };
    toolbarPanel->fileLine().onOpen = [this] {
        if (onChooseFile)
            onChooseFile();
    };
    toolbarPanel->fileLine().onChoose = [this] (juce::Rectangle<int> area) { toggleRecent (area); };
    legendBar->onVersion = [this] {
        if (onAbout)
            onAbout();
    };
    drawerPanel->onReportItem = [this] (dorvel::ReportItem item) {
        if (onReportItem)
            onReportItem (item);
    };
    rulerPanel->onSeek = [this] (double seconds) { seekTo (seconds); };
    rulerPanel->contentWidth = [this] { return stack->contentWidth(); };
    stack->onSeek = [this] (double seconds) { seekTo (seconds); };
    // The ruler and both lanes ask the stack for its content width through the callbacks here, so
    // they are painted again when it changes; otherwise their time axes would no longer line up
    // with the blocks.
    stack->onContentWidth = [this] {
        rulerPanel->repaint();
        grLane->repaint();
        delta->repaint();
    };
    grLane->contentWidth = [this] { return stack->contentWidth(); };
    delta->contentWidth = [this] { return stack->contentWidth(); };
    toolbarPanel->onMasters = [this] {
        if (masters->isVisible())
        {
            masters->setVisible (false);
            return;
        }
        setup->setVisible (false);
        picker->close();
        notes->close();
        resized();
        masters->setVisible (true);
        masters->toFront (false);
    };
    masters->onHeightChanged = [this] { resized(); };
    masters->onClearProject = [this] {
        // The panel is hidden before the question, so it does not stay open behind the dialog.
        masters->setVisible (false);
        askClearProject();
    };
    toolbarPanel->onSetup = [this] {
        notes->close();
        setup->setVisible (! setup->isVisible());
        if (setup->isVisible())
            setup->toFront (false);
    };
    toolbarPanel->onNotes = [this] {
        // Closes only when the default track's notes are the ones shown. With the notes of another
        // track open, the press switches to the default ones.
        if (notes->isVisible() && notes->shownTrack() == Notes::Track())
            notes->close();
        else
            showNotes (Notes::Track(), false);
    };
}

// Layout

void DeskScreen::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

juce::Rectangle<int> DeskScreen::inScreen (juce::Component& part) const
{
    // Converts between component trees, so it also works while the toolbar sits in the header
    // outside this screen.
    return getLocalArea (&part, part.getLocalBounds());
}

void DeskScreen::resized()
{
    recent.setBounds (getLocalBounds());
    // Before build() only the drop area and the recent list exist, and the parts used below are
    // null.
    if (toolbarPanel == nullptr)
    {
        drop.setBounds (getLocalBounds().reduced (24));
        return;
    }

    auto area = getLocalBounds();
    int popupTop = 4;
    // The strips are cut from `area` one after another, so their order is the layout. Each cut is
    // limited to what is left, which keeps a very small window from giving negative sizes. The
    // popups start 2 px above the toolbar's lower edge, or at 4 px when the toolbar is in the
    // header.
    if (! toolbarTaken)
    {
        toolbarPanel->setBounds (area.removeFromTop (std::min (toolbarPanel->heightFor (getWidth()), area.getHeight())));
        popupTop = toolbarPanel->getBottom() - 2;
    }
    area.removeFromTop (std::min (6, area.getHeight()));
    legendBar->setBounds (area.removeFromBottom (std::min (28, area.getHeight())));
    // The drawer takes 320 px open and 22 px closed. At a width of 1000 with the drawer open, 1000
    // - 320 - 4 leaves 676 for the ruler and the blocks.
    drawerPanel->setBounds (area.removeFromRight (std::min (deskModel.look().drawerOpen ? 320 : 22, area.getWidth())));
    area.removeFromRight (std::min (4, area.getWidth()));
    auto rulerArea = area.removeFromTop (std::min (40, area.getHeight()));
    rulerPanel->setBounds (rulerArea.withTrimmedLeft (std::min (8, rulerArea.getWidth())));

    const bool hasReport = track.report().has_value();
    const bool grShown = hasReport && deskModel.look().grPlace == LanePlace::lane;
    const bool deltaShown = hasReport && deskModel.look().deltaPlace == LanePlace::lane;
    // Hidden blocks need no room. With the original and two of three masters shown the count is 3.
    int shownBlocks = deskModel.look().originalHidden ? 0 : 1;
    for (const auto& master : deskModel.masters())
        if (! master.hidden)
            ++shownBlocks;
    // Each block needs its least height and a gap of 6 px: a least height of 100 and 3 blocks make
    // 318. laneHeights() shares out the height between this need and the lanes shown.
    const int blocksNeed = (leastBlockHeight (true, deskModel.anyLanesInBlocks(), 0) + 6) * shownBlocks;
    const auto [grHeight, deltaHeight] = laneHeights (area.getHeight(), blocksNeed, grShown, deltaShown);
    // The delta lane is cut off first and so lies at the very bottom, with the gain lane above it
    // and the stack in the rest.
    auto deltaArea = area.removeFromBottom (std::clamp (deltaHeight, 0, area.getHeight()));
    delta->setBounds (deltaArea.withTrimmedLeft (std::min (8, deltaArea.getWidth())));
    auto grArea = area.removeFromBottom (std::clamp (grHeight, 0, area.getHeight()));
    grLane->setBounds (grArea.withTrimmedLeft (std::min (8, grArea.getWidth())));
    grLane->setVisible (grShown);
    delta->setVisible (deltaShown);
    stack->setBounds (area.withTrimmedLeft (std::min (8, area.getWidth())));
    drop.setBounds (area.reduced (16));

    placePopups (popupTop);

    // The drop area and the stack share one place, so exactly one of them is visible.
    drop.setVisible (! hasReport);
    stack->setVisible (hasReport);
    rulerPanel->setVisible (hasReport);
    rulerPanel->repaint();
}

void DeskScreen::placePopups (int popupTop)
{
    // The popups end at least 10 px above the lower edge, and a window too low for that gives
    // height 0.
    const int most = std::max (0, getHeight() - 10 - popupTop);
    // Offset and width leave 12 px at the right: a screen 1200 wide puts the panel from 768 to
    // 1188.
    setup->setBounds (getWidth() - 432, popupTop, 420, std::min (setup->preferredHeight(), most));
    notes->setBounds (getWidth() - 432, popupTop, 420, std::min (notes->preferredHeight(), most));

    const auto pickerSize = picker->preferredSize();
    const auto masterPill = inScreen (toolbarPanel->masterPill());
    // The picker's right edge meets its button's, but its left edge stays at 8 or more: a button
    // ending at 300 and a picker 320 wide give -20, raised to 8.
    picker->setBounds (std::max (8, masterPill.getRight() - pickerSize.getWidth()), popupTop, pickerSize.getWidth(),
                       std::min (pickerSize.getHeight(), most));

    const auto mastersPill = inScreen (toolbarPanel->mastersPill());
    masters->setBounds (mastersPill.getX(), popupTop, MastersPanel::panelWidth, std::min (masters->preferredHeight(), most));
}

// Popups

void DeskScreen::mouseDown (const juce::MouseEvent& e)
{
    if (toolbarPanel == nullptr)
        return;
    // The event may come from any part listened to, so the component pressed is what counts. A
    // press outside a popup closes it, except on the popup's own button: closing here would make
    // the button's click open it again.
    auto* pressed = e.eventComponent;
    if (picker->isVisible() && ! within (pressed, *picker) && pressed != &toolbarPanel->masterPill())
        picker->close();
    if (masters->isVisible() && ! within (pressed, *masters) && pressed != &toolbarPanel->mastersPill())
        masters->setVisible (false);
    // Notes being edited stay open, so a press elsewhere does not end the typing.
    if (notes->isVisible() && ! notes->isEditing() && ! within (pressed, *notes) && pressed != &toolbarPanel->notesPill())
        notes->close();
    if (setup->isVisible() && ! within (pressed, *setup) && pressed != &toolbarPanel->setupPill())
        setup->setVisible (false);
}

bool DeskScreen::closePopups()
{
    if (toolbarPanel == nullptr)
        return false;
    // The result tells whether anything was open, which is how Escape knows whether it still has
    // to stop the playing.
    bool any = false;
    if (setup->isVisible())
    {
        setup->setVisible (false);
        any = true;
    }
    if (picker->isVisible())
    {
        picker->close();
        any = true;
    }
    if (masters->isVisible())
    {
        masters->setVisible (false);
        any = true;
    }
    if (notes->isVisible())
    {
        notes->close();
        any = true;
    }
    return any;
}

void DeskScreen::showNotes (Notes::Track shown, bool add)
{
    if (notes == nullptr)
        return;
    setup->setVisible (false);
    if (picker->isVisible())
        picker->close();
    masters->setVisible (false);
    // The content is set before resized(), because the panel's height is taken from its
    // preferredHeight().
    notes->show (shown, add);
    resized();
    notes->toFront (false);
}

juce::Component& DeskScreen::dialogHost()
{
    // Dialogs go into the content of the nearest window, so they cover more than this screen.
    // Without such content the topmost component serves.
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (parent))
        {
            if (auto* content = window->getContentComponent())
                return *content;
            break;
        }
    }
    if (auto* top = getTopLevelComponent())
        return *top;
    return *this;
}

// The view and playing

void DeskScreen::zoom (double factor)
{
    // A factor of 0 or less is the request to show the whole track.
    if (factor <= 0.0)
    {
        deskModel.setView (0.0, 1.0);
        return;
    }
    const double from = deskModel.viewFrom();
    const double to = deskModel.viewTo();
    // The point that stays in place is the play position when it is in view, else the middle. The
    // last argument is its place within the view: from 0.2 to 0.6 with the position at 0.3 gives
    // 0.1 / 0.4 = 0.25.
    double fixed = (from + to) / 2.0;
    if (track.report().has_value())
    {
        const double seconds = track.report()->report.seconds;
        if (seconds > 0.0)
        {
            const double at = track.position() / seconds;
            if (at >= from && at <= to)
                fixed = at;
        }
    }
    deskModel.zoomAbout (factor, fixed, (fixed - from) / (to - from));
}

void DeskScreen::seekTo (double seconds)
{
    if (onSeek)
        onSeek (seconds);
    else
        track.setPosition (seconds);
}

void DeskScreen::playActive (bool switched)
{
    // Works out file, gain and start for the active block and tells the player. `switched` means
    // that another block was chosen; otherwise only the file or the gain may have changed.
    if (! onPlayFile || ! track.report().has_value())
        return;
    const auto active = deskModel.active();
    const auto gain = listenGainDb (deskModel, track.services(), track.report(), track.measuring(), active);
    // No gain means the block cannot be heard yet, so the player keeps what it has.
    if (! gain.has_value())
        return;

    juce::File file;
    if (active == 0)
        file = juce::File (juce::String (track.report()->path));
    else if (const auto* master = deskModel.find (active))
        file = master->file;
    if (file == juce::File())
        return;

    const int preRoll = deskModel.look().preRollSeconds;
    // Stays -1 unless a switch asks for a place. With a cue at 12 s and a pre-roll of 3 s it is 9;
    // a cue at 2 s gives -1, raised to 0.
    double start = -1.0;
    if (switched && deskModel.look().onSwitch == OnSwitch::cue)
        start = std::max (0.0, deskModel.cueSeconds() - preRoll);
    else if (switched && preRoll > 0)
        start = std::max (0.0, track.position() - preRoll);

    // The same file at the same gain is not sent again, as many model changes end here. A switch
    // is sent even then, since it may carry a new start.
    if (! switched && file == lastPlayed && *gain == lastGain)
        return;
    onPlayFile (file, *gain, start);
    lastPlayed = file;
    lastGain = *gain;
}

// Listening

void DeskScreen::positionChanged()
{
    if (! isPlaying || ! isPlaying())
        return;
    // With the whole track in view there is nothing to follow; the limit just below 1 allows for
    // rounding.
    if (deskModel.viewTo() - deskModel.viewFrom() >= 0.999999999 || ! track.report().has_value())
        return;
    // Following would fight a drag of the view or the play line.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;
    const double seconds = track.report()->report.seconds;
    if (seconds > 0.0)
        deskModel.followCue (track.position() / seconds, stack != nullptr ? stack->firstBlockSteps() : 0);
}

void DeskScreen::sourceChanged()
{
    if (! track.source().empty())
        recent.hide();
    resized();
}

void DeskScreen::mastersChanged()
{
    resized();
}

void DeskScreen::masterChanged (std::int32_t number)
{
    // Only the active master is heard, so changes of the others leave the player alone.
    if (number == deskModel.active())
        playActive (false);
}

void DeskScreen::activeChanged()
{
    // The model may announce the active block without a new number, so it is compared with the
    // last one seen.
    const bool switched = deskModel.active() != lastActive;
    lastActive = deskModel.active();
    playActive (switched);
}

void DeskScreen::lookChanged()
{
    storeLook();
    resized();
}

void DeskScreen::storeLook()
{
    if (settings == nullptr)
        return;
    const juce::String scroll = deskModel.scroll() == ScrollMode::smooth ? "smooth" : "pages";
    // The default equals smooth, so the key is first written when the user turns to pages.
    if (scroll != settings->getValue ("scroll", "smooth"))
    {
        settings->setValue ("scroll", scroll);
        settings->saveIfNeeded();
    }
    const auto own = deskModel.own();
    // NaN differs from every number, itself included, so a missing key always counts as changed
    // and the pair is written.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (own.lufs != settings->getDoubleValue ("ownLufs", nan) || own.dbtp != settings->getDoubleValue ("ownDbtp", nan))
    {
        settings->setValue ("ownLufs", own.lufs);
        settings->setValue ("ownDbtp", own.dbtp);
        settings->saveIfNeeded();
    }
}
} // namespace tamblet::brimvale

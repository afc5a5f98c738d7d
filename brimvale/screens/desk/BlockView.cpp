/*
 * Handles one block of the desk: its menu, pointer input, tooltips, column readings and the
 * animated progress of a running job. Number 0 is the original, which takes its readings from the
 * track; other numbers are looked up in the desk at each use. A change arrives through refresh(),
 * which feeds the job's progress to the animation and starts or stops the timer; timerCallback()
 * then advances the animation and repaints when something visible moved. Clicks and tooltips are
 * tested against the areas in `hits`, and actions go to the desk, the runner, the downloads or the
 * owner's callbacks.
 */
#include "brimvale/screens/desk/BlockView.h"

#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/desk/runner/MenuIcon.h"
#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/desk/LaneInfo.h"
#include "core/jobs/TargetKeys.h"
#include "dorvel/view/Theme.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
// A running counter and not the time of day, so only differences between two readings mean
// anything.
double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

bool inProgress (MasterState state) noexcept
{
    // Finishing counts too, so the timer keeps running until the master leaves that state.
    return state == MasterState::queued || state == MasterState::making || state == MasterState::finishing;
}

juce::String utf8 (const std::string& text) { return juce::String::fromUTF8 (text.c_str()); }

/** A non-finite reading of a result is an absent one. */
std::optional<double> finite (double value)
{
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}
} // namespace

bool measurableProgress (const MasterProgress& progress) noexcept
{
    // Without an expected number of passes, a fraction above zero is the only sign of measurable
    // work; with one, the first pass must have begun.
    if (progress.expectedPasses < 1)
        return progress.fraction > 0.0;
    return progress.pass != 0;
}

bool passesRunning (const MasterProgress& progress) noexcept
{
    switch (progress.stage)
    {
        case MasterStage::delivering:
        case MasterStage::measuringImpact:
        case MasterStage::gradingDamage:
        case MasterStage::writingFile:
            return false;
        default:
            return true;
    }
}

double renderPosition (const MasterProgress& progress) noexcept
{
    switch (progress.stage)
    {
        case MasterStage::rendering:
        case MasterStage::laterPass:
        case MasterStage::measuringImpact:
        case MasterStage::gradingDamage:
            return std::clamp (progress.stageFraction, 0.0, 1.0);
        default:
            return 0.0;
    }
}

double progressOf (const Desk::Master& master) noexcept
{
    // The last 4 % are held back until the master is measured: a job at fraction 0.5 reads 0.48, a
    // finished file still without its measurement 0.96, and a measured one 1.0. A fraction that is
    // not finite counts as 0.
    if (master.state == MasterState::made)
        return master.measured.has_value() ? 1.0 : 0.96;
    if (master.state == MasterState::finishing)
        return 0.96;
    const double f = master.progress.fraction;
    return (std::isfinite (f) ? std::clamp (f, 0.0, 1.0) : 0.0) * 0.96;
}

juce::String stageWords (MasterStage stage)
{
    switch (stage)
    {
        case MasterStage::measuringSource: return words ("stageMeasuringSource");
        case MasterStage::settingLoudness: return words ("stageSettingLoudness");
        case MasterStage::rendering: return words ("stageRendering");
        case MasterStage::delivering: return words ("stageDelivering");
        case MasterStage::measuringImpact: return words ("stageMeasuringImpact");
        case MasterStage::gradingDamage: return words ("stageGradingDamage");
        case MasterStage::writingFile: return words ("writingFile");
        default: return {};
    }
}

BlockView::BlockView (int blockNumber, Desk& theDesk, dorvel::TrackModel& trackModel, MasterRunner& masterRunner,
                      Downloads& theDownloads, juce::LookAndFeel* look)
    : number (blockNumber), desk (theDesk), track (trackModel), runner (masterRunner), downloads (theDownloads),
      menuLook (look), layers (true, dorvel::PlotKind::block)
{
    // A block can be made for a master whose job already runs, so the animation must not wait for
    // the next refresh.
    updateTimer();
}

BlockView::~BlockView()
{
    stopTimer();
    hits.grading.text = {};
    onSeek = nullptr;
    onNotes = nullptr;
    onFit = nullptr;
}

// Looked up at each call instead of kept, so that a master no longer in the desk gives null;
// callers must test for it.
const Desk::Master* BlockView::master() const { return number == 0 ? nullptr : desk.find (number); }
Desk::Master* BlockView::master() { return number == 0 ? nullptr : desk.find (number); }

juce::PopupMenu BlockView::menu()
{
    juce::PopupMenu items;
    items.setLookAndFeel (menuLook);
    const auto colour = menuIconFor (menuLook);
    // The menu is shown asynchronously and can outlive the block, so its actions hold a safe
    // pointer and the number, and never `this` or the master found here.
    const juce::Component::SafePointer<BlockView> self (this);
    const int n = number;
    const auto* m = master();

    if (m != nullptr)
    {
        // The separator is added only if the downloads put something into the menu, which the item
        // count tells.
        const int before = items.getNumItems();
        downloads.addTo (items, n);
        if (items.getNumItems() > before)
            items.addSeparator();
    }
    if (desk.isSettled (n))
    {
        items.addItem (addIconItem (words ("addNote"), 18, colour, [self, n] {
            if (self != nullptr && self->onNotes)
                self->onNotes (n, true);
        }));
        if (desk.notes().hasAny (Notes::Track (n)))
            items.addItem (addIconItem (words ("showNotes"), 19, colour, [self, n] {
                if (self != nullptr && self->onNotes)
                    self->onNotes (n, false);
            }));
        items.addSeparator();
    }
    // The fit is offered only for mode and fixed targets and with a listener set. If the desk
    // cannot fit this master now, the item stays visible but disabled.
    if (m != nullptr && onFit && (vantrel::session::isModeKey (m->targetKey) || vantrel::session::isFixedTargetKey (m->targetKey)))
    {
        auto fit = addIconItem (words ("fitPrecisely"), 3, colour, [self, n] {
            if (self != nullptr && self->onFit)
                self->onFit (n);
        });
        fit.isEnabled = desk.canFit (n);
        items.addItem (std::move (fit));
        items.addSeparator();
    }
    items.addItem (addIconItem (words ("hide"), 11, colour, [self, n] {
        if (self == nullptr)
            return;
        if (n == 0)
            self->desk.look().originalHidden = true;
        else if (auto* shown = self->desk.find (n))
            shown->hidden = true;
        else
            return;
        // Must stay the last use of self: once the stack rebuilds, the block just hidden is
        // destroyed.
        self->desk.notifyMasters();
    }));
    if (m != nullptr)
    {
        auto remove = addIconItem (words ("delete"), 21, dorvel::softRedColour, [self, n] {
            if (self != nullptr)
                self->runner.deleteMaster (n);
        });
        remove.colour = dorvel::softRedColour;
        items.addItem (std::move (remove));
    }
    return items;
}

void BlockView::showMenu (juce::Rectangle<int> screenArea)
{
    menu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screenArea));
}

void BlockView::fillOn() const
{
    // Requests within the 40 ms wait merge into one repaint. The flag is cleared before that
    // repaint, so that the painting it causes can ask for another.
    if (refillPending)
        return;
    refillPending = true;
    const juce::Component::SafePointer<BlockView> self (const_cast<BlockView*> (this));
    juce::Timer::callAfterDelay (40, [self] {
        if (auto* block = self.getComponent())
        {
            block->refillPending = false;
            block->repaint();
        }
    });
}

void BlockView::refresh()
{
    // The new progress is taken over before the repaint is asked for, and the timer then follows
    // the master's state.
    updateProgress (nowSeconds());
    repaint();
    updateTimer();
}

void BlockView::updateTimer()
{
    const auto* m = master();
    const bool running = m != nullptr && inProgress (m->state);
    // A timer already running is left alone, because starting it again would reset its countdown
    // and frequent refreshes could hold back the ticks.
    if (running && ! isTimerRunning())
        startTimer (30);
    else if (! running && isTimerRunning())
        stopTimer();
}

void BlockView::setModeFloor (std::optional<int> floor)
{
    if (floor == modeFloor)
        return;
    modeFloor = floor;
    repaint();
}

int BlockView::columnMode() const
{
    const int mode = columnModeFor (getLocalBounds().toFloat(), desk.lanesInBlock (number), number != 0);
    // The floor can only raise the mode: with a floor of 3, an own mode of 1 becomes 3 and an own
    // mode of 4 stays 4.
    return modeFloor.has_value() ? std::max (mode, *modeFloor) : mode;
}

void BlockView::repaintPlot() { repaint (blockPlotArea (getLocalBounds().toFloat()).toNearestInt()); }

BlockView::ColumnValues BlockView::columnValues() const
{
    ColumnValues values;
    if (number == 0)
    {
        values.title = words ("original");
        if (const auto& report = track.report())
        {
            values.hasReadings = true;
            values.integrated = report->report.integratedLufs;
            values.truePeak = report->report.truePeakDbtp;
            values.lra = report->report.lraLu;
        }
        return values;
    }
    const auto* m = master();
    if (m == nullptr)
        return values;
    values.title = targetTitle (m->targetKey, utf8 (m->targetName));
    if (m->fitOf != 0)
        values.title << " (" << words ("precise") << ")";
    values.hasReadings = isMadeAndMeasured (*m);
    // The job's own result takes precedence over the later measurement. With neither, the readings
    // stay unset, though the title, grade and score are still filled in.
    if (m->result.has_value())
    {
        values.integrated = finite (m->result->integratedLufs);
        values.truePeak = finite (m->result->truePeakDbtp);
        values.lra = finite (m->result->lraLu);
    }
    else if (m->measured.has_value())
    {
        values.integrated = m->measured->report.integratedLufs;
        values.truePeak = m->measured->report.truePeakDbtp;
        values.lra = m->measured->report.lraLu;
    }
    values.grade = damageGradeOf (m->damageGrade);
    values.score = m->damage;
    return values;
}

void BlockView::updateProgress (double now)
{
    const auto* m = master();
    if (m == nullptr)
        return;
    // A new job number starts the animation afresh, so that a master made again does not carry on
    // from its former job's progress. Without a track report the length is passed as 0.
    if (! progress.active || progress.job != m->job)
        progress.restart (m->job, track.report().has_value() ? track.report()->report.seconds : 0.0, now);
    progress.report (progressOf (*m), now);
}

bool BlockView::sweeping() const
{
    const auto* m = master();
    if (m == nullptr)
        return false;
    if (m->state == MasterState::queued)
        return true;
    if (m->state == MasterState::making && ! measurableProgress (m->progress))
        return true;
    // From here on only a job being made or finished can sweep, and only when its last report is
    // at least 3 s old and the shown progress is not yet complete.
    if (m->state != MasterState::making && m->state != MasterState::finishing)
        return false;
    // A job whose reports have stalled keeps moving on screen, so that it does not look hung.
    return progress.active && progress.shown < 1.0 && nowSeconds() - progress.lastReportTime >= 3.0;
}

double BlockView::shownProgress() const
{
    const auto* m = master();
    if (m == nullptr)
        return 0.0;
    // The animated value is used only if it belongs to the master's present job; until
    // updateProgress() has caught up, the job's plain progress stands in.
    return progress.active && progress.job == m->job ? progress.shown : progressOf (*m);
}

bool BlockView::shown (const juce::Rectangle<float>& area, juce::Point<float> point) const
{
    return ! area.isEmpty() && area.contains (point);
}

bool BlockView::onButton (juce::Point<float> point) const
{
    return shown (hits.menu, point) || shown (hits.download, point) || shown (hits.waveToggle, point)
        || shown (hits.notesBadge, point);
}

bool BlockView::showsWave() const
{
    if (number == 0)
        return desk.look().originalWave;
    const auto* m = master();
    return m != nullptr && m->wave;
}

bool BlockView::nearPlayLine (juce::Point<float> point) const
{
    const auto& report = track.report();
    // Buttons win over the play line, so one lying across it can still be clicked.
    if (! report.has_value() || onButton (point))
        return false;
    const auto plot = blockPlotArea (getLocalBounds().toFloat());
    const double seconds = report->report.seconds;
    // A track of no length has no time scale, so the line is taken to be at the plot's left edge.
    // With the line at 200, a pointer from 196 to 204 is near it.
    const float x = seconds > 0.0 ? xOfTime (track.position(), plot, desk, seconds) : plot.getX();
    return std::abs (point.x - x) <= 4.0f;
}

void BlockView::mouseMove (const juce::MouseEvent& event)
{
    if (onButton (event.position))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (nearPlayLine (event.position))
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void BlockView::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        showMenu ({ event.getScreenX(), event.getScreenY(), 1, 1 });
        return;
    }
    // Decided once at the press, so the drag goes on seeking when the pointer leaves the line. The
    // view drag is started as well, because mouseUp() asks it whether the view was dragged.
    draggingPlayLine = nearPlayLine (event.position);
    viewDrag.start (desk, event.position.x);
}

void BlockView::mouseDrag (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        return;
    const auto plot = blockPlotArea (getLocalBounds().toFloat());
    if (draggingPlayLine)
    {
        if (onSeek && track.report().has_value())
            onSeek (timeAtX (event.position.x, plot, desk, track.report()->report.seconds));
        return;
    }
    viewDrag.drag (desk, event.position.x, plot.getWidth());
}

void BlockView::mouseUp (const juce::MouseEvent& event)
{
    const bool wasDraggingPlayLine = draggingPlayLine;
    draggingPlayLine = false;
    // Only a real drag of the line ends here; a press on it without movement goes on as an
    // ordinary click.
    if (wasDraggingPlayLine && event.mouseWasDraggedSinceMouseDown())
        return;
    if (! dorvel::isClick (event) || event.mods.isPopupMenu())
        return;
    const auto point = event.position;
    // The buttons are tested before the block itself, and each returns, so pressing one does not
    // also make the block active.
    if (shown (hits.menu, point))
    {
        showMenu (localAreaToGlobal (hits.menu.getSmallestIntegerContainer()));
        return;
    }
    if (shown (hits.notesBadge, point))
    {
        if (onNotes)
            onNotes (number, false);
        return;
    }
    if (shown (hits.download, point))
    {
        downloads.save (number);
        return;
    }
    if (shown (hits.waveToggle, point))
    {
        if (number == 0)
            desk.look().originalWave = ! desk.look().originalWave;
        else if (auto* m = master())
            m->wave = ! m->wave;
        else
            return;
        desk.notifyMasters();
        return;
    }
    // A press that dragged the view must not change the active block on release.
    if (viewDrag.started())
        return;
    if (number != 0)
    {
        const auto* m = master();
        // A master becomes active only when it is made and measured; clicks on a running one are
        // ignored. The original needs no such test.
        if (m == nullptr || ! isMadeAndMeasured (*m))
            return;
    }
    desk.setActive (number);
}

void BlockView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto plot = blockPlotArea (getLocalBounds().toFloat()).toNearestInt();
    const Desk::Wheel turn { event.position.x, wheel.deltaX, wheel.deltaY, event.mods.isCtrlDown(), event.mods.isShiftDown() };
    // A turn the desk does not use for zooming goes to the base class, which passes it to the
    // parent, so the stack still scrolls.
    if (! desk.wheelZoom (turn, { plot.getX(), plot.getRight() }))
        juce::Component::mouseWheelMove (event, wheel);
}

void BlockView::mouseMagnify (const juce::MouseEvent& event, float scale)
{
    const auto plot = blockPlotArea (getLocalBounds().toFloat()).toNearestInt();
    desk.zoomAt (event.position.x, scale, { plot.getX(), plot.getRight() });
}

void BlockView::timerCallback()
{
    const auto* m = master();
    // The job may have ended or its master gone since the last tick, so the timer also stops
    // itself here.
    if (m == nullptr || ! inProgress (m->state))
    {
        stopTimer();
        return;
    }
    const double now = nowSeconds();
    updateProgress (now);
    // The animation advances even while the block is not on screen, so it is up to date when it
    // shows again; only the painting is skipped.
    progress.advance (now, isMadeAndMeasured (*m));
    if (! isShowing())
        return;
    const auto plot = blockPlotArea (getLocalBounds().toFloat());
    const int px = static_cast<int> (std::lround (progress.shown * plot.getWidth()));
    const int percent = static_cast<int> (std::lround (progress.shown * 100.0));
    // Pixels and percent are compared separately because either can change alone: in a plot 60 px
    // wide, going from 0.500 to 0.508 stays at 30 px but turns 50 % into 51 %. A sweep moves
    // without either changing, so it is repainted at each tick.
    if (! sweeping() && px == paintedWidth && percent == paintedPercent)
        return;
    repaintPlot();
}

juce::String BlockView::getTooltip() { return tooltipAt (getMouseXYRelative().toFloat()); }

juce::String BlockView::tooltipAt (juce::Point<float> point)
{
    // The first match wins, from the small marks to the column's readings and then the lanes, so a
    // badge or chip keeps its own tip where areas overlap.
    if (shown (hits.notesBadge, point))
        return words ("showNotes");
    if (shown (hits.download, point))
        return downloads.downloadLabel (number);
    const auto* m = master();
    if (m != nullptr && shown (hits.shortfallPill, point))
        return shortfallText (*m);
    if (m != nullptr && shown (hits.damageChip, point))
    {
        const auto grade = damageGradeOf (m->damageGrade);
        if (grade == DamageGrade::none)
            return {};
        return damageWords (grade, m->damage) + "\n" + words ("damageAbout");
    }
    const auto values = columnValues();
    // Without readings the tip ends here, for the lanes below as well.
    if (! values.hasReadings)
        return {};
    const int mode = columnMode();
    const auto line = readoutsLine (values, mode);
    // The column is 116 px wide and leaves out the 6 px foot; the clamp keeps its height from
    // going negative in a very low block.
    const juce::Rectangle<float> column (0.0f, 0.0f, 116.0f, std::max (static_cast<float> (getHeight()) - 6.0f, 0.0f));
    for (int i = 0; i < 3; ++i)
        if (shown (readoutArea (column, i, mode), point))
            return (line.isNotEmpty() ? line + "\n" : juce::String()) + words (readoutTipKey (i));
    // In mode 4 the title carries the line of readings as its tip.
    if (mode == 4 && titleArea (column).contains (point))
        return line;
    if (m == nullptr)
        return {};
    const auto lanes = inBlockLanes (getLocalBounds().toFloat(), desk.lanesInBlock (number));
    // An empty gain tip means the point is not on anything there, so the delta lane is asked next.
    if (const auto tip = laneInfoTip (lanes.gain, laneKind::gain, false, point, m); tip.isNotEmpty())
        return tip;
    // The delta's column is drawn only with both reports; where it is not drawn it has no tips.
    if (! track.report().has_value() || ! m->measured.has_value())
        return {};
    return laneInfoTip (lanes.delta, laneKind::delta, false, point, m);
}
} // namespace tamblet::brimvale

#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/desk/EasedProgress.h"
#include "brimvale/desk/ViewDrag.h"
#include "brimvale/screens/desk/BlockColumn.h"
#include "brimvale/screens/desk/BlockGeometry.h"
#include "brimvale/screens/desk/DeltaStats.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/view/LoudnessPlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tamblet::brimvale
{
class Downloads;
class MasterRunner;

/** One block of the desk: block 0 the original track, any other number one master of the desk.
    A 116 px column (title, readings, damage) beside the plot (wave, loudness curves, target
    lines, progress), under a 28 px header of badges and buttons. A click makes a made block the
    active one; the play line can be dragged; the view pans, zooms and pinches over the plot; a
    right click or the menu button opens the block's menu. While its master is queued, being made
    or written, the block eases its progress at 30 ms ticks. Message thread only. */
class BlockView final : public juce::Component, public juce::TooltipClient, public juce::Timer
{
public:
    using ColumnValues = ::tamblet::brimvale::ColumnValues;

    /** Where a damage search under way is drawn along the plot's bottom. */
    struct GradingStrip
    {
        bool shown = false;
        juce::Rectangle<float> bar;
        juce::Rectangle<float> fill;
        /** Empty when the text is left out. */
        juce::Rectangle<float> textArea;
        juce::String text;
        float fillAlpha = 0.7f;
    };

    /** The areas the mouse and the tooltips answer to, in block coordinates, as the last paint
        laid them out; an area is empty when the block does not show it. */
    struct HitAreas
    {
        juce::Rectangle<float> menu;
        juce::Rectangle<float> download;
        juce::Rectangle<float> waveToggle;
        juce::Rectangle<float> notesBadge;
        juce::Rectangle<float> damageChip;
        juce::Rectangle<float> gentlerPill;
        juce::Rectangle<float> shortfallPill;
        /** Where the target line labels are written, which the header's pills keep clear of. */
        juce::Rectangle<float> targetLabels;
        GradingStrip grading;
    };

    /** A block of the original (0) or of master `number`; the references are not owned and
        outlive the block. A null `menuLook` draws the menu in the default look. */
    BlockView (int number, Desk& desk, dorvel::TrackModel& track, MasterRunner& runner, Downloads& downloads,
               juce::LookAndFeel* menuLook);
    ~BlockView() override;

    BlockView (const BlockView&) = delete;
    BlockView& operator= (const BlockView&) = delete;

    /** 0 for the original, else the master's number; fixed for the block's life. */
    const int number;

    /** Asked to move the play position (seconds) while the play line is dragged. */
    std::function<void (double seconds)> onSeek;
    /** Asked to show the notes of a block's track, or to add one (`add`). */
    std::function<void (int number, bool add)> onNotes;
    /** Asked to fit a precise master from this one. */
    std::function<void (int number)> onFit;

    /** The block's menu: download items, notes, the precise fit, hide and delete, as far as they
        apply. Every item carries its own action, which does nothing once the block is gone. */
    juce::PopupMenu menu();
    /** Shows the menu asynchronously at the screen rectangle. */
    void showMenu (juce::Rectangle<int> screenArea);

    /** Repaints the whole block once, 40 ms later; any number of calls meanwhile make one. */
    void fillOn() const;
    /** The master changed: takes its progress, repaints and starts or stops the timer. */
    void refresh();
    /** Runs the 30 ms timer while the master is queued, being made or finishing; else stops it. */
    void updateTimer();
    /** The least column mode the block stack wants; repaints when it changed. */
    void setModeFloor (std::optional<int> floor);
    /** The column's layout mode, 0 (tallest) to 4, at least the mode floor. */
    int columnMode() const;
    /** Repaints the plot area only. */
    void repaintPlot();
    /** What the column shows now. */
    ColumnValues columnValues() const;

    /** Feeds the eased progress the master's progress at `now` (seconds), restarting it for a new
        job. */
    void updateProgress (double now);
    /** The progress is unknown or has stalled for 3 s: the block sweeps instead of waiting. */
    bool sweeping() const;
    /** The point (block coordinates) is within 4 px of the play line and off the buttons. */
    bool nearPlayLine (juce::Point<float> point) const;
    /** The progress drawn: the eased value while it follows the master's job. */
    double shownProgress() const;
    /** The areas the last paint laid out. */
    const HitAreas& hitAreas() const noexcept { return hits; }
    /** The words under a master's progress at the shown fraction: waiting, the stage, the pass
        and the percentage. */
    static juce::String stageText (const Desk::Master& master, double shown);

    /** The tip at a point in block coordinates: a badge's or button's, the damage chip's, a
        reading's, or a row's of a lane inside the block; empty elsewhere. */
    juce::String tooltipAt (juce::Point<float> point);

    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scale) override;
    void timerCallback() override;

private:
    const Desk::Master* master() const;
    Desk::Master* master();
    bool shown (const juce::Rectangle<float>& area, juce::Point<float> point) const;
    bool onButton (juce::Point<float> point) const;
    juce::Rectangle<float> buttonsArea() const;
    bool showsWave() const;

    void paintColumnTab (juce::Graphics& g, juce::Rectangle<float> bounds, bool active) const;
    void paintLanes (juce::Graphics& g, juce::Rectangle<float> bounds) const;
    void layoutHeaderBoxes (juce::Rectangle<float> plot);
    /** Where the header's items left of its buttons lie; each empty when the block does not show
        it. */
    struct HeaderItems
    {
        juce::Rectangle<float> numberBadge;
        juce::Rectangle<float> notesBadge;
        juce::Rectangle<float> gentlerPill;
        juce::Rectangle<float> shortfallPill;
    };
    HeaderItems headerItems (juce::Rectangle<float> header) const;
    void paintWaveArea (juce::Graphics& g, juce::Rectangle<float> area, bool active);
    void paintProgress (juce::Graphics& g, juce::Rectangle<float> area, const Desk::Master& m);
    void paintPlot (juce::Graphics& g, juce::Rectangle<float> area, bool active);
    void paintTargets (juce::Graphics& g, juce::Rectangle<float> wave);
    void paintGrading (juce::Graphics& g, juce::Rectangle<float> area, const Desk::Master& m);
    void paintHeader (juce::Graphics& g, juce::Rectangle<float> header);

    Desk& desk;
    dorvel::TrackModel& track;
    MasterRunner& runner;
    Downloads& downloads;
    juce::LookAndFeel* menuLook;

    dorvel::LoudnessPlot layers;
    const void* drawnReport = nullptr;
    std::size_t drawnPoints = 0;
    mutable bool refillPending = false;

    HitAreas hits;
    bool draggingPlayLine = false;
    ViewDrag viewDrag;
    std::optional<int> modeFloor;
    EasedProgress progress;
    int paintedWidth = -1;
    int paintedPercent = -1;

    // The in-block delta's figures and the lift it takes off, kept until a report changes; the
    // column part is painted from a const member.
    mutable DeltaStatsCache laneStats;
    RatioCache laneRatios;
};

/** The fraction a master's bar stands at: 1 once made and measured, 0.96 while its file is
    written or measured, else its reported fraction (0..1) times 0.96. */
double progressOf (const Desk::Master& master) noexcept;

/** The master's progress can be measured: a fraction above 0, or a pass counted when passes are
    expected. */
bool measurableProgress (const MasterProgress& progress) noexcept;

/** The job is still in its render's passes: none of the stages after them (delivering, measuring
    impact, grading damage, writing the file) has begun, so the passes may yet grow. */
bool passesRunning (const MasterProgress& progress) noexcept;

/** Where in the track the job is, as a fraction: the stage's own fraction while it renders,
    passes, measures impact or grades damage; 0 in the other stages. */
double renderPosition (const MasterProgress& progress) noexcept;

/** The words of a progress stage; empty for a later pass (shown by its number) and for none. */
juce::String stageWords (MasterStage stage);

/** The progress head at x: a 140 px glow fading in towards a 2 px line, with the bar's strip
    along the bottom when `withBar`. */
void paintProgressHead (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float x, bool withBar);

/** The rule at a lane's top inside a plot; returns the lane's inner area under it. */
juce::Rectangle<float> paintLaneFrame (juce::Graphics& g, juce::Rectangle<float> lane);
} // namespace tamblet::brimvale

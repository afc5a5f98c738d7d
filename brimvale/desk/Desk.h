#pragma once

#include "brimvale/desk/Edition.h"
#include "brimvale/desk/KeptLook.h"
#include "brimvale/desk/ListenMode.h"
#include "brimvale/desk/Notes.h"
#include "brimvale/desk/OrderedListeners.h"
#include "brimvale/shared/OwnTarget.h"
#include "core/jobs/DamageResult.h"
#include "core/jobs/MasterProgress.h"
#include "core/jobs/MasterResult.h"
#include "core/measure/Measurer.h"
#include "core/messages/HelpNote.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tamblet::dorvel
{
// Only held here, never called: the desk does without the graphics library that the views carry.
class SampleSource;
} // namespace tamblet::dorvel

namespace tamblet::brimvale
{
/** The place a click on a lane's switch moves to: off → inBlocks → lane → off. */
LanePlace masterPlaceFlag (LanePlace place) noexcept;

/** How the view follows playback: a page at a time, or kept centred. */
enum class ScrollMode : std::int32_t
{
    pages = 0,
    smooth = 1
};

/** Where a master is on its way; the master runner moves it, the desk only keeps it. */
enum class MasterState : std::int32_t
{
    queued = 0,     ///< waiting to be started
    making = 1,     ///< its job runs
    finishing = 2,  ///< the result is in; the file is being written, or a stored file waits for its measurement
    made = 3,       ///< the file is written and measured
    failed = 4      ///< the error says why
};

/** The open track as the desktop program holds it: its masters, the active block and how blocks
    are heard, the screen's kept flags, the visible range and the cue, the wished targets, the
    warm character and own target of the next masters, and the project's notes. Every change is
    told to the listeners synchronously, inside the changing operation. Message thread only. */
class Desk
{
public:
    /** The own target of an "own" master: its loudness and ceiling. */
    using OwnTarget = ::tamblet::brimvale::OwnTarget;

    /** What the damage stop gave up when it kept a gentler round of a made master. */
    struct GentlerKept
    {
        /** The kept round's loudness less the first round's, LU: negative when the kept round
            is quieter, as it is after a damage search. */
        double quieterLu = 0.0;
        /** The grade before the swap, 0 none or 1..5. */
        std::uint8_t gradeBefore = 0;
        std::optional<DamageScore> damageBefore;
    };

    /** One master of the open track. A project keeps its target, result, damage, flags, own target
        and fit from one run to the next; the rest is the runner's while the track is open. */
    struct Master
    {
        Master();
        ~Master();
        Master (const Master&);
        Master (Master&&) noexcept;
        Master& operator= (const Master&);
        Master& operator= (Master&&) noexcept;

        /** 1 upward; the "#n" of its file's name. */
        std::int32_t number = 0;
        /** A catalogue key, a mode key or "own". */
        std::string targetKey;
        std::string targetName;
        MasterState state = MasterState::queued;
        /** The master pool's job while one runs; 0 for none. */
        std::int64_t job = 0;
        /** The latest progress of the making; reset when the master starts. */
        MasterProgress progress;
        /** Present once the job's result is in (finishing and made). */
        std::optional<MasterResult> result;
        /** 0 none, else 1 (very annoying) to 5 (imperceptible). */
        std::uint8_t damageGrade = 0;
        /** The damage grading's figures, with a grade. */
        std::optional<DamageScore> damage;
        /** The damage row: label, value and help. */
        std::optional<vantrel::session::HelpNote> damageReading;
        /** The job reported that the master settled. */
        bool settled = false;
        /** The samples of the master file, read by the block and lane views. */
        std::shared_ptr<dorvel::SampleSource> samples;
        /** The measurement of the written master file. */
        std::optional<Measured> measured;
        /** The master file, in the project folder. */
        juce::File file;
        /** Why the master failed; empty when it did not. */
        std::string error;
        /** The job refused the clipped source and waits for the user's consent. */
        bool clippedRefused = false;
        /** The block is hidden. */
        bool hidden = false;
        /** The block shows its waveform. */
        bool wave = true;
        /** Made with the warm character. */
        bool warm = false;
        /** The own target an "own" master was made for. */
        std::optional<OwnTarget> own;
        /** For a precise master, the master it was fitted from; 0 for none. */
        std::int32_t fitOf = 0;
        /** The progress of a damage grading under way. */
        std::optional<MasterProgress> grading;
        /** Set when the damage stop kept a gentler round and the block swapped to it. */
        std::optional<GentlerKept> gentlerKept;
    };

    /** The screen's kept flags, with the listen mode whole; the project keeps of it only
        whether masters are matched in loudness. */
    struct Look : KeptLook
    {
        ListenMode listen = ListenMode::matched;

        bool operator== (const Look&) const = default;
    };

    /** Where the user was: the project's place, which the runner builds from the desk. */
    struct Place
    {
        /** 0 is the original. */
        std::int32_t activeMaster = 0;
        double cueSeconds = 0.0;
        double viewFrom = 0.0;
        double viewTo = 1.0;
    };

    /** The ceiling and loudness a block's target line is drawn at. */
    struct TargetLine
    {
        /** dBTP. */
        double ceilingDbtp = -1.0;
        /** LUFS; none for a loudness mode, whose loudness is found, not set. */
        std::optional<double> lufs;
    };

    /** A turn of the mouse wheel over a view: where it happened, its deltas and the keys held. */
    struct Wheel
    {
        /** The pointer's x, in the same coordinates as the view's span across the screen. */
        float x = 0.0f;
        float deltaX = 0.0f;
        float deltaY = 0.0f;
        bool ctrl = false;
        bool shift = false;
    };

    /** Told of the desk's changes; every callback does nothing unless overridden. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The list of masters, or which blocks exist, changed. */
        virtual void mastersChanged() {}
        /** One master's record changed. */
        virtual void masterChanged (std::int32_t number) { juce::ignoreUnused (number); }
        /** The active block or the listen mode changed. */
        virtual void activeChanged() {}
        /** The look, view range, scroll mode, cue, wishes, warm character or own target changed. */
        virtual void lookChanged() {}
        /** The view range moved to follow playback; nothing of it is to be kept. */
        virtual void viewMoved() {}
    };

    /** A new desk: no masters, the original active, the whole track in view, the look's defaults,
        the curve-4 modes wished, own target -14 LUFS / -1 dBTP. */
    explicit Desk (Edition variant);
    Desk (const Desk&) = delete;
    Desk& operator= (const Desk&) = delete;

    /** Listeners are not owned and are called in the order they were added; one may remove itself
        or another while it is being called, and one added during a call hears the next. */
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // Masters

    /** Appends a new queued master and tells `mastersChanged`. A number of 0 or less, or one a
        master already has, takes the next number. The reference lasts until the list next
        changes; a listener must not remove the new master while it is told of it. */
    Master& addMaster (std::string key, std::string name, std::int32_t number);

    /** Appends a whole record restored from the project under its own number and tells
        `mastersChanged`; a number below 1 or already on the desk takes the next number, so that
        numbers stay unique. The reference lasts as `addMaster`'s does. */
    Master& adoptMaster (Master master);

    /** The master of the number; null when none. A caller that changes its fields tells
        `notifyMaster` or `notifyMasters` afterwards. */
    Master* find (std::int32_t number) noexcept;
    const Master* find (std::int32_t number) const noexcept;

    /** Removes the master with its notes and drafts; the original becomes active when it was
        active (`activeChanged`), then `mastersChanged`. */
    void removeMaster (std::int32_t number);

    /** Empties the desk for another project: no masters, next number 1, the original active, the
        look's defaults, cue 0, the whole view, no notes; then `mastersChanged` and
        `activeChanged`. The edition, scroll mode, wishes, warm character and own target stay. */
    void clear();

    void notifyMasters();
    void notifyMaster (std::int32_t number);

    // Selection and listening

    /** Makes a block active (any master of any state, or 0 the original) and remembers a master
        as the chosen one; an unknown number or the active one does nothing. */
    void setActive (std::int32_t number);
    /** Tells `activeChanged` when the mode changes. */
    void setListen (ListenMode mode);
    /** True for the original and for a master whose result is in (finishing or made). */
    bool isSettled (std::int32_t number) const noexcept;
    /** True for the original and for a made, measured, shown master. */
    bool listenable (std::int32_t number) const noexcept;

    // Look setters: each tells `lookChanged`, always unless it says otherwise.

    /** The warm character of the next masters; only Edition 1 has it, elsewhere it stays off.
        Tells only a change. */
    void setWarm (bool on);
    /** The cue in seconds (0 for a value that is not a positive finite number) and whether it is
        being dragged. */
    void setCue (double seconds, bool dragging);
    void setDrawerOpen (bool open);
    /** dB; 0 is automatic. */
    void setGrScale (std::int32_t db);
    /** The least block height (kept within 60..600 px), whether blocks keep it, and whether a
        seam is being dragged. */
    void setHeights (std::int32_t least, bool fixed, bool dragging);
    void setLanesOnOriginal (LanesOnOriginal what);
    void setOnSwitch (OnSwitch what);
    /** Tells only a change. */
    void setOwnTarget (OwnTarget target);
    /** Lane 0 (gain reduction) or 1 (loudness difference); only Edition 1 places lanes,
        elsewhere they stay off. Any other index does nothing. */
    void setPlace (int index, LanePlace place);
    /** Kept within 0..15 s. */
    void setPreRoll (std::int32_t seconds);
    /** Tells only a change. */
    void setScroll (ScrollMode mode);
    /** Flips trace flag 0..5; any other index does nothing. */
    void toggleTrace (int index);
    /** Adds the key at the end, or removes every equal key; tells only a change of membership. */
    void setWished (const std::string& key, bool on);
    /** Replaces the wishes; tells only a change. */
    void setWishes (std::vector<std::string> keys);
    /** Applies a look stored by the project: the places off outside Edition 1, the height and
        pre-roll kept in range; `mastersChanged` when the original's flags differ,
        `activeChanged` when the listen mode differs, and always `lookChanged`. */
    void restoreLook (const Look& stored);

    // The view range, as fractions of the track: 0 ≤ from < to ≤ 1.

    /** Sets the range: its span kept within the narrowest span and 1, then moved inside the
        track. A bound that is not a finite number leaves the range as it is. Tells
        `lookChanged`. */
    void setView (double from, double to);
    /** Sets the narrowest view span (kept within 1e-9 .. 1; a value that is not a finite
        number changes nothing); the view itself is left as it is. */
    void setMinSpan (double span) noexcept;
    void panBy (double delta);
    /** Divides the span by the factor, keeping the track's point `anchor` at the fraction `at` of
        the view's width; a factor of 0 or less does nothing. */
    void zoomAbout (double factor, double anchor, double at);
    /** Zooms about the point under the mouse, where `across` is the view's span across the
        screen (a plot area's horizontal range); never by a factor below 0.05. */
    void zoomAt (float mouseX, double factor, juce::Range<int> across);
    /** With Ctrl the vertical turn zooms about the pointer by e^(3 · delta), delta within
        ±0.5; otherwise, only while zoomed in, the horizontal turn (or with Shift the vertical one)
        pans by half a span per unit. True when the turn was used. */
    bool wheelZoom (const Wheel& wheel, juce::Range<int> across);
    /** Keeps the play position (a fraction of the track) in view while playing: smooth scroll
        centres it, snapped to the width of one of `columns` columns when there are any, and
        tells `viewMoved`; pages scroll turns a page only when the position leaves the view. */
    void followCue (double position, int columns);

    // Readers

    Edition edition() const noexcept { return madeFor; }
    /** In the order added; a caller that changes a record tells `notifyMaster` afterwards. */
    std::span<Master> masters() noexcept { return masterList; }
    std::span<const Master> masters() const noexcept { return masterList; }
    /** Greater than every number on the desk. */
    std::int32_t nextNumber() const noexcept { return nextMasterNumber; }
    /** 0 is the original. */
    std::int32_t active() const noexcept { return activeNumber; }
    /** The current flags, for keeping. */
    const Look& look() const noexcept { return flags; }
    /** The original's two flags, which a block's menu changes in place (originalHidden,
        originalWave) before it calls `notifyMasters`; every other flag has its setter, which
        keeps the edition's rules. */
    Look& look() noexcept { return flags; }
    double viewFrom() const noexcept { return viewStart; }
    double viewTo() const noexcept { return viewEnd; }
    ScrollMode scroll() const noexcept { return scrollMode; }
    /** The narrowest view span. */
    double minSpan() const noexcept { return narrowest; }
    double cueSeconds() const noexcept { return cue; }
    bool cueDragging() const noexcept { return cueHeld; }
    bool heightsDragging() const noexcept { return seamHeld; }
    /** The targets GO makes, in order. */
    const std::vector<std::string>& wishes() const noexcept { return wished; }
    /** The keys GO masters: every wished entry of the edition's target groups, in group order
        (`wishedTargetKeys`), so that the toolbar and GO read the same list. */
    std::vector<std::string> wishedKeys() const;
    bool warm() const noexcept { return warmNext; }
    OwnTarget own() const noexcept { return ownNext; }
    Notes& notes() noexcept { return projectNotes; }
    const Notes& notes() const noexcept { return projectNotes; }

    // What the desk makes of its state

    bool isWished (const std::string& key) const;
    /** How many wished targets have no free master yet. */
    int wishedCount() const;
    /** The first master that serves the key as GO would make it now: not precise, not failed, of
        the desk's warm character for a mode key (else not warm), and for "own" made for the
        desk's own target exactly. Null when none. */
    const Master* findFree (const std::string& key) const;
    /** A precise master can be fitted from this one: a made, measured, graded master of a mode
        or fixed target walked by rule 4, not precise itself, not being graded, and with no
        precise master of it other than failed ones. */
    bool canFit (std::int32_t number) const;
    /** The master lane 0 (gain reduction) or 1 (loudness difference) shows in its own lane;
        null when the lane is not placed as a lane or has nothing to show. */
    const Master* laneMaster (int index) const;
    /** For a made, measured, shown master: whether the gain-reduction and the difference traces
        show inside its block; {false, false} otherwise and for the original. */
    std::pair<bool, bool> lanesInBlock (std::int32_t number) const;
    /** The places inside blocks, when some made, measured, shown master has a block to show them
        in; {false, false} otherwise. */
    std::pair<bool, bool> anyLanesInBlocks() const;
    /** Whether gain-reduction traces show anywhere. */
    bool hasLaneTraces() const;
    /** The target line of a master; none for an unknown number. */
    std::optional<TargetLine> targetOf (std::int32_t number) const;

private:
    Master& append (Master master);
    std::int32_t freeNumber() const noexcept;
    void tell (void (Listener::*callback)());

    Edition madeFor;
    std::vector<Master> masterList;
    std::int32_t nextMasterNumber = 1;
    std::int32_t activeNumber = 0;
    Look flags;
    double viewStart = 0.0;
    double viewEnd = 1.0;
    ScrollMode scrollMode = ScrollMode::smooth;
    double narrowest = 0.002;
    double cue = 0.0;
    bool cueHeld = false;
    bool seamHeld = false;
    std::vector<std::string> wished;
    bool warmNext = false;
    OwnTarget ownNext;
    Notes projectNotes;
    detail::OrderedListeners<Listener> listeners;
};

/** A master whose file is written and measured. */
bool isMadeAndMeasured (const Desk::Master& master) noexcept;
} // namespace tamblet::brimvale

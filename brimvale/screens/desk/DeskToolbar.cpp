/*
 * Builds the desk's row of controls and keeps it in step with the desk, its notes and the track.
 * Clicks go out through callbacks the owner sets, except the listen menu and the measurements
 * drawer, which change the desk directly. Nearly all changes come back through the listener
 * methods into refresh(), which re-reads the shared state, updates the pills and lays them out
 * again. The layout has two forms: in the screen it wraps to one, two or three rows and shows the
 * file line; in the header it is one row whose spacing tightens to fit.
 */
#include "brimvale/screens/desk/DeskToolbar.h"

#include "brimvale/desk/ListenGain.h"
#include "brimvale/desk/runner/MenuIcon.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/screens/desk/ToolbarTexts.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/widgets/Popups.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
constexpr int matchedGlyph = 4;
constexpr int firstListenGlyph = 23;
constexpr int playGlyph = 16;
constexpr int pauseGlyph = 17;
constexpr int shownGlyph = 10;
constexpr int notesGlyph = 18;
constexpr int notesPresentGlyph = 19;
constexpr int measurementsGlyph = 5;
constexpr int setupGlyph = 9;

constexpr int pillSide = 30;
constexpr int masterPillHeight = 34;
constexpr int heightsWidth = 62;
constexpr int screenMargin = 14;
constexpr int fileLineHeight = 26;
constexpr int fileLineDown = 11;
constexpr int fileLineClearance = 16;
constexpr int separatorHeight = 18;
// The highest ListenMode code. The menu counts from 0 up to it and listenGlyph() bounds its codes
// by it, so a mode added past 8 stays out of the menu until this is raised.
constexpr int lastListenMode = 8;
} // namespace

// The toolbar registers itself with the desk, its notes and the track and leaves them again in the
// destructor, so all three must outlive it.
DeskToolbar::DeskToolbar (Desk& d, dorvel::TrackModel& t, juce::LookAndFeel* look)
    : desk (d),
      track (t),
      menuLook (look),
      listen ({}, dorvel::accentColour, matchedGlyph),
      play ({}, dorvel::accentColour, playGlyph),
      masters ({}, dorvel::accentColour, shownGlyph),
      notes ({}, dorvel::accentColour, notesGlyph),
      measurements ({}, dorvel::accentColour, measurementsGlyph),
      setup ({}, dorvel::accentColour, setupGlyph),
      heights (d),
      file (t)
{
    for (auto* pill : { &listen, &play, &masters, &notes, &measurements, &setup })
        pill->setCompact (true);
    listen.setSecondStyle (true);
    masters.setSecondStyle (true);
    masters.setGlyphLeading (true);

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &listen, &play, &zoom, &masters, &heights, &master, &notes, &measurements, &setup })
        addAndMakeVisible (child);
    file.setShowsFormat (false);
    addAndMakeVisible (file);

    // The callbacks are tested at the click, not here, so the owner may set them after
    // construction or leave them empty.
    play.onClick = [this] {
        if (onPlay)
            onPlay();
    };
    listen.onClick = [this] { showListenMenu(); };
    masters.onClick = [this] {
        if (onMasters)
            onMasters();
    };
    notes.onClick = [this] {
        if (onNotes)
            onNotes();
    };
    setup.onClick = [this] {
        if (onSetup)
            onSetup();
    };
    // Flips the drawer in the desk's look rather than in the pill; refresh() sets the pill's lit
    // state from that look.
    measurements.onClick = [this] { desk.setDrawerOpen (! desk.look().drawerOpen); };
    // The factor multiplies the zoom, so 0.5 shows twice the span and 2.0 half of it; 0.0 is the
    // agreed value for the whole track.
    const auto zoomBy = [this] (double factor) {
        if (onZoom)
            onZoom (factor);
    };
    zoom.onZoomOut = [zoomBy] { zoomBy (0.5); };
    zoom.onZoomIn = [zoomBy] { zoomBy (2.0); };
    zoom.onWholeTrack = [zoomBy] { zoomBy (0.0); };
    master.onModes = [this] {
        if (onModes)
            onModes();
    };
    master.onGo = [this] {
        if (onGo)
            onGo();
    };
    master.onStop = [this] {
        if (onStop)
            onStop();
    };

    words.tip (masters, "mastersShownTip");
    words.tip (measurements, "measurementsTip");
    // The setup panel shows the lanes' rows only in Edition 1, and its tip names what it shows.
    words.tip (setup, desk.edition() == Edition::one ? "setupLanesTip" : "setupTip");
    words.tip (notes, "projectNotes");

    desk.addListener (this);
    desk.notes().addListener (this);
    track.listeners().add (this);
    playTip = i18n::Phrasebook::instance().words ("playKeyTip");
    play.setTooltip (playTip);
    refresh();
    // Going through setPlaying() with the present state changes nothing about playback, but
    // fetches the play tip anew and, through refresh(), the other texts that are looked up there.
    words.keep ([this] { setPlaying (playing); });
    refresh();
}

DeskToolbar::~DeskToolbar()
{
    // Leaves the lists before the members are destroyed, so that no notice reaches a
    // half-destroyed toolbar.
    track.listeners().remove (this);
    desk.notes().removeListener (this);
    desk.removeListener (this);
}

// Texts

int DeskToolbar::listenGlyph (ListenMode mode) noexcept
{
    // Glyphs follow the order of the mode codes: code 1 gives 23 and code 8 gives 30. Codes below
    // none or above the last mode, matched among them, get the matched glyph.
    const int code = static_cast<int> (mode);
    if (code < static_cast<int> (ListenMode::none) || code > lastListenMode)
        return matchedGlyph;
    return firstListenGlyph + (code - 1);
}

juce::String DeskToolbar::listenLabel (ListenMode mode)
{
    if (mode == ListenMode::matched)
        return i18n::Phrasebook::instance().words ("listenMatched");
    if (mode == ListenMode::none)
        return i18n::Phrasebook::instance().words ("listenNone");
    const std::string_view name = listenPlatformName (mode);
    // A string_view need not end in a null, so the length is passed along.
    return juce::String::fromUTF8 (name.data(), static_cast<int> (name.size()));
}

juce::String DeskToolbar::listenTip() const
{
    const auto& book = i18n::Phrasebook::instance();
    const ListenMode mode = desk.look().listen;
    if (mode == ListenMode::matched)
        return book.words ("listenMatchedTip");
    if (mode == ListenMode::none)
        return book.words ("listenNoneTip");

    // From here the mode is a platform. The tip tells how much quieter or louder the active block
    // plays, and falls back to a general sentence when that gain is not known yet.
    const juce::String name = listenLabel (mode);
    const int active = desk.active();
    const bool original = active == 0;
    bool known = false;
    // A mode outside the table names no service, so there is no gain to tell of.
    if (track.report().has_value() && listenPlatformOf (mode) != nullptr)
    {
        // The original, number 0, needs a finished measurement with an integrated loudness; a
        // master must be made, have its samples and be measured. Otherwise a provisional figure
        // could end up in the tip.
        if (original)
            known = ! track.measuring() && track.report()->report.integratedLufs.has_value();
        else if (const Desk::Master* m = desk.find (active))
            known = m->state == MasterState::made && m->samples != nullptr && m->measured.has_value();
    }
    const std::optional<double> gain = known ? listenGainDb (desk, track.services(), track.report(), false, active)
                                             : std::nullopt;
    if (! gain.has_value())
        return book.wordsWith ("listenPlatformTip", { name });

    // Rounding to a tenth comes before the sign is tested, so the words agree with the number
    // shown: -1.26 reads as quieter by 1.3, while -0.04 rounds to zero and reads as unchanged.
    const double x = std::round (10.0 * *gain) / 10.0;
    const juce::String amount (std::abs (x), 1);
    if (x < 0.0)
        return book.wordsWith (original ? "listenOriginalQuieter" : "listenQuieter", { name, amount });
    if (x > 0.0)
        return book.wordsWith (original ? "listenOriginalLouder" : "listenLouder", { name, amount });
    return book.wordsWith (original ? "listenOriginalAsIs" : "listenAsIs", { name });
}

// The listen menu

juce::PopupMenu DeskToolbar::listenMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (menuLook);
    const ListenMode current = desk.look().listen;
    const juce::Colour icon = menuIconFor (menuLook);
    // The menu is shown asynchronously and can outlast the toolbar, so its items hold a
    // SafePointer and do nothing once the toolbar is gone.
    const juce::Component::SafePointer<DeskToolbar> self (this);
    for (int code = 0; code <= lastListenMode; ++code)
    {
        const auto mode = static_cast<ListenMode> (code);
        if (mode == ListenMode::spotify)
            menu.addSeparator();
        const bool chosen = mode == current;
        auto item = addIconItem (listenLabel (mode), listenGlyph (mode), chosen ? dorvel::accentColour : icon, [self, mode] {
            if (auto* toolbar = self.getComponent())
                toolbar->desk.setListen (mode);
        });
        item.isTicked = chosen;
        if (chosen)
            item.colour = dorvel::accentColour;
        menu.addItem (std::move (item));
    }
    return menu;
}

void DeskToolbar::showListenMenu()
{
    const auto options = juce::PopupMenu::Options().withTargetComponent (&listen).withMinimumWidth (listen.getWidth());
    listenMenu().showMenuAsync (popups::inParent (options));
}

// State

void DeskToolbar::setPlaying (bool isPlaying)
{
    playing = isPlaying;
    play.setGlyph (playing ? pauseGlyph : playGlyph);
    play.setOn (playing);
    playTip = i18n::Phrasebook::instance().words (playing ? "pauseKeyTip" : "playKeyTip");
    play.setTooltip (playTip);
    refresh();
}

bool DeskToolbar::hasFinalReport() const noexcept
{
    // A report can already be there while measuring still runs, so both are tested; playing and
    // mastering stay disabled until then.
    return track.report().has_value() && ! track.measuring();
}

// Texts are set before resized(), because the pills' preferred widths depend on them. The layout
// call is explicit since a new text changes those widths without changing the toolbar's own size.
void DeskToolbar::refresh()
{
    updateZoomPill();

    listen.setGlyph (listenGlyph (desk.look().listen));
    listen.setTooltip (listenTip());
    listen.repaint();

    masters.setText (mastersShownText (desk));

    updateMasterPill();

    const bool final = hasFinalReport();
    master.setEnabled (final);
    play.setEnabled (final);

    measurements.setOn (desk.look().drawerOpen);
    notes.setGlyph (desk.notes().hasAny (std::nullopt) ? notesPresentGlyph : notesGlyph);
    notes.repaint();

    resized();
    repaint();
}

void DeskToolbar::updateZoomPill()
{
    // Without a report the length is 0, and the zoom texts are made for that.
    const double length = track.report().has_value() ? track.report()->report.seconds : 0.0;
    const ZoomTexts texts = zoomTexts (length, desk.viewFrom(), desk.viewTo());
    zoom.setSpan (texts.span, texts.sizing);
    zoom.setWidest (texts.twoDecimalSizing);
    zoom.setZoomed (texts.zoomed);
}

void DeskToolbar::updateMasterPill()
{
    const auto keys = desk.wishedKeys();
    std::vector<juce::Colour> dots;
    dots.reserve (keys.size());
    for (const auto& key : keys)
        dots.push_back (traceColour (key));
    master.setDots (dots);
    master.setText (modesText (desk));

    // Compares by the declared order of MasterState: all states up to finishing count as work in
    // progress, so a state added to the enum must go on the right side of it.
    const auto inFlight = [] (const Desk::Master& m) { return m.state <= MasterState::finishing; };
    bool any = false;
    for (const auto& m : desk.masters())
        if (inFlight (m))
        {
            any = true;
            // The list gathers the numbers seen in flight since the toolbar was last idle.
            // Finished masters stay on it, so the bar does not drop when one leaves the queue.
            if (std::find (making.begin(), making.end(), m.number) == making.end())
                making.push_back (m.number);
        }

    if (any)
    {
        // A master of this run that is done, or gone, counts as whole.
        double sum = 0.0;
        for (int number : making)
        {
            const Desk::Master* m = desk.find (number);
            sum += m != nullptr && inFlight (*m) ? m->progress.fraction : 1.0;
        }
        master.setState (MasterPill::making, 0);
        // The mean over the run: one master done, one at 0.5 and one at 0 give 1.5 / 3 = 0.5. A
        // master added midway lowers it. The list holds at least one number here, so the division
        // is never by zero.
        master.setProgress (sum / static_cast<double> (making.size()));
        return;
    }
    // Nothing is in flight any more, so the run ends and the next one starts counting from
    // nothing.
    making.clear();
    const int count = desk.wishedCount();
    master.setState (count > 0 ? MasterPill::toMake : MasterPill::allMade, count);
}

// Layout

DeskToolbar::Widths DeskToolbar::widths() const
{
    return { zoom.preferredWidth(), listen.preferredWidth (pillSide), masters.preferredWidth (pillSide),
             master.preferredWidth(), file.preferredWidth() };
}

// The constants hold the fixed parts: 298 is four 30 px pills, the heights control's 62, four
// separators, 16 of clearance and 96 of spacing; 277 leaves out the file line's separator and its
// two pads. The spacing adds up for a gap of 4 and a separator pad of 10, so changes to the layout
// must be carried over here. With pills totalling 420 and a file line of 200, one row needs a
// width of 946 and two rows need 725, margins included.
int DeskToolbar::rowsFor (int width) const
{
    const Widths w = widths();
    const int a = width - 2 * screenMargin;
    const int b = w.zoom + w.listen + w.masters + w.master;
    if (a >= b + w.file + 298)
        return 1;
    return a < b + 277 ? 3 : 2;
}

int DeskToolbar::heightFor (int width) const
{
    // In the header the height is given from outside, so the present one is returned.
    return mode == 1 ? rowHeight * rowsFor (width) : getHeight();
}

void DeskToolbar::setInScreen (bool inScreen)
{
    mode = inScreen ? 1 : 0;
    file.setVisible (inScreen);
    resized();
}

// Besides returning x, this records the line for paint(), so a call adds a separator to the
// present layout.
int DeskToolbar::separatorAt (int x, int rowTop, int height)
{
    separatorRects.emplace_back (x, rowTop + (height - separatorHeight) / 2, 1, separatorHeight);
    return x;
}

// Places the left group from x rightwards and returns its right edge, where a third separator and
// the file line can follow. A hidden zoom pill takes up neither width nor gap.
int DeskToolbar::layoutLeft (int x, int rowTop, int height)
{
    const Widths w = widths();
    const int y = rowTop + (height - pillSide) / 2;
    play.setBounds (x, y, pillSide, pillSide);
    int after = play.getRight();
    if (space.zoomShown)
    {
        zoom.setBounds (after + space.gap, y, w.zoom, pillSide);
        after = zoom.getRight();
    }
    const int first = separatorAt (after + space.separatorPad, rowTop, height);
    listen.setBounds (first + 1 + space.separatorPad, y, w.listen, pillSide);
    masters.setBounds (listen.getRight() + space.gap, y, w.masters, pillSide);
    const int second = separatorAt (masters.getRight() + space.separatorPad, rowTop, height);
    heights.setBounds (second + 1 + space.separatorPad, y, heightsWidth, pillSide);
    return heights.getRight();
}

// Works from the right edge inwards, setup first and the master pill last, and returns the left
// edge of the group, which limits the file line.
int DeskToolbar::layoutRight (int right, int rowTop, int height)
{
    const int y = rowTop + (height - pillSide) / 2;
    setup.setBounds (right - pillSide, y, pillSide, pillSide);
    measurements.setBounds (setup.getX() - space.gap - pillSide, y, pillSide, pillSide);
    notes.setBounds (measurements.getX() - space.gap - pillSide, y, pillSide, pillSide);
    const int separator = separatorAt (notes.getX() - space.separatorPad - 1, rowTop, height);
    const int width = master.preferredWidth();
    master.setBounds (separator - space.separatorPad - width, rowTop + (height - masterPillHeight) / 2, width,
                      masterPillHeight);
    return master.getX();
}

void DeskToolbar::resized()
{
    // The layout starts from scratch: old separators would be painted again, and spacing tightened
    // for a narrow header would otherwise stay tight after it widens.
    separatorRects.clear();
    space = {};
    const int width = getWidth();
    const Widths w = widths();

    if (mode == 1)
    {
        rowCount = rowsFor (width);
        zoom.setVisible (true);
        const int heightsRight = layoutLeft (screenMargin, 0, rowHeight);
        // With three rows the right group moves to the second row; with one or two it shares the
        // first with the left group. The file line takes the last row unless there is just one.
        const int masterLeft = layoutRight (width - screenMargin, rowCount == 3 ? rowHeight : 0, rowHeight);
        if (rowCount == 1)
        {
            const int third = separatorAt (heightsRight + space.separatorPad, 0, rowHeight);
            const int x = third + 1 + space.separatorPad;
            file.setBounds (x, fileLineDown, std::max (0, std::min (w.file, masterLeft - fileLineClearance - x)), fileLineHeight);
        }
        else
        {
            file.setBounds (screenMargin, (rowCount - 1) * rowHeight + fileLineDown, std::max (0, width - 2 * screenMargin),
                            fileLineHeight);
        }
        return;
    }

    // The header gives one row: the spacing tightens, the zoom pill first, and past the tightest
    // spacing the controls overlap rather than shrink.
    rowCount = 1;
    // Reads the spacing afresh at each call, so the loops below see their own effect. 201 is the
    // four 30 px pills, the heights control's 62, three separators and 16 px kept between the
    // groups.
    const auto required = [this, &w] {
        return w.master + 2 * space.gap + (space.zoomShown ? w.zoom + 2 * space.gap : space.gap) + w.listen + w.masters
             + 6 * space.separatorPad + 201;
    };
    if (required() > width)
        space.zoomShown = false;
    // The pad shrinks before the gap, down to 4 and 2. The zoom pill is already hidden by then, so
    // a step of the pad saves 6 px and a step of the gap 3.
    while (required() > width && space.separatorPad > 4)
        --space.separatorPad;
    while (required() > width && space.gap > 2)
        --space.gap;
    zoom.setVisible (space.zoomShown);
    layoutLeft (0, 0, getHeight());
    layoutRight (width, 0, getHeight());
}

void DeskToolbar::paint (juce::Graphics& g)
{
    g.setColour (dorvel::mutedColour.withAlpha (0.3f));
    for (const auto& r : separatorRects)
        g.fillRect (r);
}

// Listeners

void DeskToolbar::mastersChanged() { refresh(); }
void DeskToolbar::masterChanged (std::int32_t) { refresh(); }
void DeskToolbar::activeChanged() { refresh(); }
void DeskToolbar::lookChanged() { refresh(); }
// Moving the view affects the zoom pill's texts alone, so the full refresh and its layout are left
// out.
void DeskToolbar::viewMoved() { updateZoomPill(); }
void DeskToolbar::notesChanged() { refresh(); }
void DeskToolbar::reportChanged() { refresh(); }
} // namespace tamblet::brimvale

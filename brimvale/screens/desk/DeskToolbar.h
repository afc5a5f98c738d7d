#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/desk/ListenMode.h"
#include "brimvale/desk/Notes.h"
#include "brimvale/screens/desk/BlockHeights.h"
#include "brimvale/screens/desk/MasterPill.h"
#include "brimvale/screens/desk/ZoomPill.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/widgets/FileLine.h"
#include "dorvel/widgets/KeptWords.h"
#include "dorvel/widgets/Pill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tamblet::brimvale
{
/** The strip of controls over the desk: play, zoom, how the blocks are heard, which blocks are
    shown, the block heights, the modes and GO, the notes, measurements and setup pills and, in
    the screen, the open file's line. In the screen it wraps onto up to three 48 px rows; in the
    window header (shell mode) it keeps one row, tightening its spacing and dropping the zoom
    pill when narrow. It watches the desk, its notes and the track model, and leaves every action
    but the drawer's to its callbacks. Message thread only. */
class DeskToolbar final : public juce::Component,
                          public Desk::Listener,
                          public Notes::Listener,
                          public dorvel::TrackModel::Listener
{
public:
    /** The room between controls, and whether the zoom pill has a place. */
    struct Spacing
    {
        bool zoomShown = true;
        int gap = 4;
        int separatorPad = 10;
    };

    /** Row height in the screen, px. */
    static constexpr int rowHeight = 48;

    std::function<void()> onGo;
    std::function<void()> onStop;
    std::function<void()> onModes;
    std::function<void()> onSetup;
    std::function<void()> onMasters;
    std::function<void()> onNotes;
    /** Zoom by the factor: 0.5 out, 2 in, 0 the whole track. */
    std::function<void (double factor)> onZoom;
    std::function<void()> onPlay;

    /** A toolbar on the desk and the track model, which outlive it; `menuLook` draws the listen
        menu (null: the default look). Starts in screen mode. */
    DeskToolbar (Desk& desk, dorvel::TrackModel& track, juce::LookAndFeel* menuLook);
    ~DeskToolbar() override;

    DeskToolbar (const DeskToolbar&) = delete;
    DeskToolbar& operator= (const DeskToolbar&) = delete;

    /** The rows the screen layout needs at the width: 1, 2 or 3. */
    int rowsFor (int width) const;
    /** In the screen 48 px per row at the width; in shell mode the current height. */
    int heightFor (int width) const;
    /** Screen mode (true: the file line shows, rows wrap) or shell mode; lays out. */
    void setInScreen (bool inScreen);
    /** The play pill shows pause while playing, lit, with its tip; then refreshes. */
    void setPlaying (bool isPlaying);
    /** Brings every control up to date with the desk, its notes and the track, and lays out. */
    void refresh();
    /** The zoom pill's span for the desk's view. */
    void updateZoomPill();
    /** The master pill's modes, colours, state and progress. */
    void updateMasterPill();

    /** The listen modes 0 to 8, the current one ticked; each item sets its mode. */
    juce::PopupMenu listenMenu();
    /** Shows the listen menu under the listen pill, at least as wide. */
    void showListenMenu();
    /** The listen pill's tip for the desk's mode and active block. */
    juce::String listenTip() const;

    /** The glyph of a listen mode: 4 for matched, 23 + (mode − 1) for none and the platforms, 4
        outside 0..8. */
    static int listenGlyph (ListenMode mode) noexcept;
    /** The name of a listen mode: the words of matched and none, a platform's own name, empty
        outside 0..8. */
    static juce::String listenLabel (ListenMode mode);

    dorvel::Pill& listenPill() noexcept { return listen; }
    dorvel::Pill& playPill() noexcept { return play; }
    dorvel::Pill& mastersPill() noexcept { return masters; }
    dorvel::Pill& notesPill() noexcept { return notes; }
    dorvel::Pill& measurementsPill() noexcept { return measurements; }
    dorvel::Pill& setupPill() noexcept { return setup; }
    ZoomPill& zoomPill() noexcept { return zoom; }
    MasterPill& masterPill() noexcept { return master; }
    BlockHeights& blockHeights() noexcept { return heights; }
    dorvel::FileLine& fileLine() noexcept { return file; }

    bool inScreen() const noexcept { return mode == 1; }
    bool isPlaying() const noexcept { return playing; }
    const Spacing& spacing() const noexcept { return space; }
    int rows() const noexcept { return rowCount; }
    /** The vertical separators the last layout placed. */
    const std::vector<juce::Rectangle<int>>& separators() const noexcept { return separatorRects; }
    /** The masters the master pill's progress covers. */
    const std::vector<int>& makingNumbers() const noexcept { return making; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mastersChanged() override;
    void masterChanged (std::int32_t number) override;
    void activeChanged() override;
    void lookChanged() override;
    void viewMoved() override;
    void notesChanged() override;
    void reportChanged() override;

private:
    struct Widths
    {
        int zoom = 0, listen = 0, masters = 0, master = 0, file = 0;
    };

    Widths widths() const;
    /** Places the left group from `x` in the row; returns the right edge of the block heights. */
    int layoutLeft (int x, int rowTop, int height);
    /** Places the right group ending at `right` in the row; returns the master pill's left edge. */
    int layoutRight (int right, int rowTop, int height);
    int separatorAt (int x, int rowTop, int height);
    bool hasFinalReport() const noexcept;

    Desk& desk;
    dorvel::TrackModel& track;
    int mode = 1;
    Spacing space;
    int rowCount = 1;
    std::vector<juce::Rectangle<int>> separatorRects;
    juce::LookAndFeel* menuLook;
    dorvel::Pill listen;
    dorvel::Pill play;
    dorvel::Pill masters;
    dorvel::Pill notes;
    dorvel::Pill measurements;
    dorvel::Pill setup;
    juce::String playTip;
    bool playing = false;
    ZoomPill zoom;
    MasterPill master;
    BlockHeights heights;
    std::vector<int> making;
    dorvel::FileLine file;
    // After the controls, whose tips it keeps.
    i18n::KeptWords words;
};
} // namespace tamblet::brimvale

#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/screens/desk/DamageBar.h"
#include "brimvale/screens/desk/ReadingRows.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/app/shell/ReportItem.h"
#include "dorvel/widgets/KeptWords.h"
#include "dorvel/widgets/Pill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::brimvale
{
class Downloads;

/** The drawer at the desk's right edge that lists the readings of the block that plays: the
    original's measurements, or the active master's readings with its damage and its log. A click
    on a row reads its help text in the box under the table. Its header holds the active master's
    download menu and a copy menu (these measurements as text, and the original's report). Closed
    it is a narrow tab that opens on a click. */
class MeasurementsDrawer final : public juce::Component,
                                 public juce::TooltipClient,
                                 public Desk::Listener,
                                 public dorvel::TrackModel::Listener
{
public:
    /** Keeps the three references; they must outlive the drawer. */
    MeasurementsDrawer (Desk& desk, dorvel::TrackModel& track, Downloads& downloads);
    ~MeasurementsDrawer() override;

    /** Given the report item the copy menu chose; empty: such a choice does nothing. */
    std::function<void (dorvel::ReportItem)> onReportItem;
    /** Given the text "Copy these measurements" copies; puts it on the system clipboard. */
    std::function<void (const juce::String&)> onCopyText { [] (const juce::String& text)
                                                           { juce::SystemClipboard::copyTextToClipboard (text); } };
    /** The look of the copy menu; the default look when null. */
    juce::LookAndFeel* menuLook = nullptr;

    /** Reads everything shown again from the desk and the track model. */
    void rebuild();

    /** The text the copy menu's first item copies: a heading ("Master #2 Dense", or "Original"),
        then one "Label: value" line per row, a second line joined with " · ". */
    juce::String measurementsText() const;

    /** The copy menu: the title, "Copy these measurements" (with rows), the original's report
        items (with a report). */
    juce::PopupMenu copyMenu() const;
    /** Shows the copy menu under the copy button; its choice goes to `copyChosen`. */
    void showCopyMenu();
    /** What a choice of the copy menu does: 100 copies these measurements, 1 to 4 pass the report
        item on; anything else, 0 for a dismissed menu included, nothing. */
    void copyChosen (int result);

    /** The height of one table line: 34 px without rows and log, else what the room gives each
        line, within 20..34. */
    float rowHeight() const;

    /** "#2 · Dense" for a master, "Original" for the original. */
    const juce::String& title() const noexcept { return titleText; }
    const std::vector<ReadingRow>& rows() const noexcept { return readingRows; }
    /** One entry per row; empty when the row has none. */
    const std::vector<std::string>& secondLines() const noexcept { return secondLineTexts; }
    /** The row index of the damage row; -1 when there is none. */
    int damageRow() const noexcept { return damageRowIndex; }
    const std::vector<vantrel::session::LogLine>& logLines() const noexcept { return log; }
    /** The chosen row; the number of rows stands for the log; -1 none. */
    int selectedRow() const noexcept { return selected; }
    /** The reading box's text. */
    juce::String readingText() const { return readingBox.getText(); }
    /** The header's buttons, for the screen's tests and the tips. */
    dorvel::Pill& downloadButton() noexcept { return download; }
    dorvel::Pill& copyButton() noexcept { return copy; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    juce::String getTooltip() override;

    void mastersChanged() override;
    void masterChanged (std::int32_t number) override;
    void activeChanged() override;
    void lookChanged() override;
    void reportChanged() override;

private:
    /** Table lines: the rows, the log, each second line and the damage bar. */
    int lineCount() const;
    void showReading();
    void paintClosed (juce::Graphics& g);
    void paintOpen (juce::Graphics& g);
    void paintRow (juce::Graphics& g, juce::Rectangle<float>& area, float r, const juce::String& label,
                   const juce::String& value, bool isSelected, bool isDamage, const juce::String& secondLine);

    Desk& desk;
    dorvel::TrackModel& track;
    Downloads& downloads;

    juce::String titleText;
    std::optional<juce::Colour> titleColour;
    dorvel::Pill download;
    dorvel::Pill copy;
    juce::TextEditor readingBox;
    std::vector<ReadingRow> readingRows;
    std::vector<std::string> secondLineTexts;
    int damageRowIndex = -1;
    DamageGrade damageGrade = DamageGrade::none;
    std::optional<DamageScore> damageScore;
    std::vector<vantrel::session::LogLine> log;
    int selected = -1;
    juce::Rectangle<int> titleBox;
    /** The rows painted last, the log row last; a click acts on what was drawn. */
    std::vector<juce::Rectangle<float>> rowAreas;
    juce::Rectangle<float> damageBarArea;
    /** Declared after the buttons whose tips it keeps. */
    i18n::KeptWords kept;
};
} // namespace tamblet::brimvale

/*
 * Turns the active block's readings into a clickable table with a text box beneath it. Desk and
 * track events that concern the shown block lead to rebuild, which copies the readings into
 * members, adjusts some of them for display, then refills the text box, lays out and repaints.
 * Painting works from those copies and records the rectangles it drew, which the mouse handlers
 * and the tooltip test against later. The selection is a plain index, so rebuild, painting and
 * clicks must keep the same order: the readings, then the damage row, then the log.
 */
#include "brimvale/screens/desk/MeasurementsDrawer.h"

#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/shared/MasterFiles.h"
#include "core/messages/ReadingLabels.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/MinusSigns.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/MouseClick.h"
#include "dorvel/widgets/Popups.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
const juce::Colour panelColour { 0xff110b24u };
const juce::Colour edgeColour { 0xff25174cu };
const juce::Colour brightText { 0xffe7edf5u };
const juce::Colour dimText { 0xff9aa7b5u };
const juce::Colour accent { 0xff9778ffu };
const juce::Colour buttonColour { 0xff4a3d78u };
/** The dim text brightened by 0.2. */
const juce::Colour lightText { 0xffaab5c1u };
constexpr int copyMeasurementsItem = 100;
// Upper limit of the header's height; resized gives it less when the drawer itself is shorter.
constexpr float headerMost = 56.0f;

// The size is passed along, so the conversion doesn't depend on a terminating zero.
juce::String utf8 (const std::string& text) { return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())); }

const juce::String& dotSeparator()
{
    // The two escaped bytes are the UTF-8 form of the middle dot, so they must go through
    // fromUTF8; juce::String's plain char constructor expects ASCII.
    static const juce::String dot = juce::String::fromUTF8 (" \xC2\xB7 ");
    return dot;
}

// Takes the name from Downloads::fileTitle, so the drawer's heading and the copied text follow the
// same naming as that function. A nonzero fitOf is passed on as a flag.
juce::String masterTitle (const Desk::Master& master)
{
    return Downloads::fileTitle (master.targetKey, utf8 (master.targetName), master.fitOf != 0);
}
} // namespace

MeasurementsDrawer::MeasurementsDrawer (Desk& d, dorvel::TrackModel& t, Downloads& loads)
    : desk (d), track (t), downloads (loads), download ({}, buttonColour, 7), copy ({}, buttonColour, 8)
{
    addAndMakeVisible (download);
    addAndMakeVisible (copy);
    kept.tip (download, "downloadMasterTip");
    kept.tip (copy, "copyMenuTip");
    // The active block is looked up at the moment of the click, so the menu follows whatever is
    // active then and not what was active at construction.
    download.onClick = [this] { downloads.showMenu (desk.active(), download.getScreenBounds()); };
    copy.onClick = [this] { showCopyMenu(); };

    readingBox.setMultiLine (true, true);
    readingBox.setReadOnly (true);
    readingBox.setCaretVisible (false);
    readingBox.setScrollbarsShown (true);
    readingBox.setFont (dorvel::uiFont (14.0f, juce::Font::plain));
    readingBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    readingBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    readingBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    readingBox.setColour (juce::TextEditor::textColourId, brightText);
    addAndMakeVisible (readingBox);

    // Both registrations hand out this pointer, and the destructor takes both back. The rebuild at
    // the end fills the drawer once without waiting for an event.
    desk.addListener (this);
    track.listeners().add (this);
    kept.keep ([this] { rebuild(); });
    rebuild();
}

MeasurementsDrawer::~MeasurementsDrawer()
{
    // Unregistering comes before the members are destroyed, so no event can reach rebuild on a
    // half-destroyed drawer.
    track.listeners().remove (this);
    desk.removeListener (this);
}

void MeasurementsDrawer::mastersChanged() { rebuild(); }

void MeasurementsDrawer::masterChanged (std::int32_t number)
{
    // Other masters' changes don't alter what is shown here, so they cost no rebuild.
    if (number == desk.active())
        rebuild();
}

void MeasurementsDrawer::activeChanged()
{
    // The index belongs to the previous block's rows; kept, it would open an unrelated row's text
    // for the new block. The other events leave the selection alone, so an open reading survives a
    // refresh.
    selected = -1;
    rebuild();
}

void MeasurementsDrawer::lookChanged() { rebuild(); }

void MeasurementsDrawer::reportChanged() { rebuild(); }

// Starts from empty state each time, then fills it along one of four paths: a master with a
// result, a master that has just a measurement, a master with neither, which leaves the table
// empty, or the original. Layout and painting come last because they depend on the row count.
void MeasurementsDrawer::rebuild()
{
    const auto& book = i18n::Phrasebook::instance();
    readingRows.clear();
    secondLineTexts.clear();
    log.clear();
    damageRowIndex = -1;
    damageGrade = DamageGrade::none;
    damageScore.reset();

    const auto number = desk.active();
    // Number 0 stands for the original and is not looked up. A number the desk can't find also
    // gives null and is then shown as the original.
    const Desk::Master* master = number != 0 ? desk.find (number) : nullptr;
    if (master != nullptr)
    {
        titleText = "#" + juce::String (number) + dotSeparator() + masterTitle (*master);
        titleColour = traceColour (master->targetKey);
        if (master->result.has_value())
        {
            const auto& result = *master->result;
            // A copy, since the loops below rewrite the values for display and the desk's result
            // must stay as it is.
            readingRows = result.readings;
            for (auto& row : readingRows)
            {
                // Splitting runs over the values as they came, before the next loop replaces some
                // of them with display words. The second part is copied out before row.value is
                // overwritten, which keeps the order right even if the parts refer into that
                // string.
                const auto parts = vantrel::session::splitReading ({ row.kind, row.value });
                secondLineTexts.emplace_back (parts.second);
                row.value = std::string (parts.first);
            }

            // The channel count comes from the master's own measurement if there is one, else from
            // the original's report. If neither exists it stays 0, and the format row below keeps
            // the value it came with.
            int channels = 0;
            if (master->measured.has_value())
                channels = master->measured->report.channels;
            else if (track.report().has_value())
                channels = track.report()->report.channels;

            for (auto& row : readingRows)
            {
                if (row.kind == 1)
                    row.value = targetLabel (master->targetKey, utf8 (row.value)).toStdString();
                else if (row.kind == 4 && result.sampleRate > 0.0 && channels > 0)
                {
                    // The row tells the file the master is kept in, not its target's delivery depth.
                    const files::Delivery kept = files::keptMasterDelivery;
                    row.value = formatDescription (result.sampleRate, kept.bits, kept.format == files::wav && kept.bits == 32,
                                                   channels)
                                    .toStdString();
                }
                // Until the master is settled, words stand in place of this row's value.
                if (row.kind == 12 && ! master->settled)
                    row.value = book.words ("beingMeasured").toStdString();
            }

            // The damage row is added even before a grade exists, so its place in the table is
            // already taken while the grading runs. Its value goes from the waiting words to the
            // grade's words; if a reading has arrived but its grade is none, the reading's own
            // value is used.
            ReadingRow damage;
            damage.kind = 13;
            damage.value = book.words ("beingGraded").toStdString();
            damage.detail = book.words ("readingDamageHelp").toStdString();
            if (master->damageReading.has_value())
            {
                const auto grade = damageGradeOf (master->damageGrade);
                damage.value = grade != DamageGrade::none ? damageGradeWords (grade).toStdString()
                                                          : master->damageReading->value;
                damage.detail = master->damageReading->detail;
            }
            // Taken before the push, so the old size is the new row's index: with 11 readings the
            // damage row gets index 11.
            damageRowIndex = static_cast<int> (readingRows.size());
            readingRows.push_back (std::move (damage));
            // The grade and the score are kept beside the row because the bar and its tooltip need
            // them as values, not as text.
            damageGrade = damageGradeOf (master->damageGrade);
            damageScore = master->damage;
            log = result.lines;
        }
        else if (master->measured.has_value())
        {
            readingRows = reportRows (master->measured->report);
        }
    }
    else
    {
        titleText = book.words ("original");
        titleColour.reset();
        if (track.report().has_value())
            readingRows = reportRows (track.report()->report);
    }
    // Pads with empty strings, so there is one entry per row and painting can index both lists
    // alike. The damage row gets its empty entry here, as do all the rows built by reportRows.
    secondLineTexts.resize (readingRows.size());

    const bool open = desk.look().drawerOpen;
    download.setVisible (open);
    copy.setVisible (open);
    readingBox.setVisible (open);
    // Disabled for the original, and for a master until isMadeAndMeasured accepts it.
    download.setEnabled (master != nullptr && isMadeAndMeasured (*master));

    showReading();
    // Called directly because the drawer's size may be unchanged while the number of lines, or the
    // open state, is not.
    resized();
    repaint();
}

// Counts in units of one row height, not in rows. For 12 rows including damage, a log and two
// second lines this gives 12 + 1 + 1 + 2 = 16. It must agree with paintRow, which gives two units
// to the damage row and to rows with a second line.
int MeasurementsDrawer::lineCount() const
{
    int lines = static_cast<int> (readingRows.size()) + (log.empty() ? 0 : 1) + (damageRowIndex >= 0 ? 1 : 0);
    for (const auto& second : secondLineTexts)
        lines += second.empty() ? 0 : 1;
    return lines;
}

float MeasurementsDrawer::rowHeight() const
{
    // Besides giving the default height, this keeps the division below from meeting a line count
    // of 0.
    if (readingRows.empty() && log.empty())
        return 34.0f;
    // At a height of 700 with 16 lines, each gets 508 / 16 = 31.75 px. While the result lies
    // inside the limits, the 192 px held back become the 56 px header, 24 px of gaps and 112 px
    // for the reading box. At the lower limit of 20 a long table eats into that box instead.
    return std::clamp (static_cast<float> (getHeight() - 192) / static_cast<float> (lineCount()), 20.0f, 34.0f);
}

// Fills the box from the selection. An index that no longer fits after a rebuild, or one pointing
// at the log when the log is empty, falls through to the prompt, so a stale selection never reads
// past the rows.
void MeasurementsDrawer::showReading()
{
    const auto rowCount = static_cast<int> (readingRows.size());
    juce::String text;
    if (selected >= 0 && selected < rowCount)
    {
        const auto& row = readingRows[static_cast<std::size_t> (selected)];
        text = rowLabel (row) + "\n\n" + utf8 (row.detail);
    }
    else if (selected == rowCount && ! log.empty())
    {
        for (const auto& line : log)
            text << logLineText (line) << "\n";
    }
    else
    {
        text = i18n::Phrasebook::instance().words ("clickRowToRead");
    }
    // Sent without a notification, since this is a display update and not typing.
    readingBox.setText (text, juce::dontSendNotification);
}

// The heading is looked up on the desk at the time of the call, while the rows are those of the
// last rebuild. The values go out as stored, without the minus sign conversion that paintOpen
// applies for the screen.
juce::String MeasurementsDrawer::measurementsText() const
{
    const auto& book = i18n::Phrasebook::instance();
    const auto number = desk.active();
    const Desk::Master* master = number != 0 ? desk.find (number) : nullptr;
    juce::String text = master != nullptr ? book.wordsWith ("masterNumbered", { juce::String (number), masterTitle (*master) })
                                          : book.words ("original");
    text << "\n";
    for (std::size_t i = 0; i < readingRows.size(); ++i)
    {
        text << rowLabel (readingRows[i]) << ": " << utf8 (readingRows[i].value);
        if (i < secondLineTexts.size() && ! secondLineTexts[i].empty())
            text << dotSeparator() << utf8 (secondLineTexts[i]);
        text << "\n";
    }
    return text;
}

juce::PopupMenu MeasurementsDrawer::copyMenu() const
{
    const auto& book = i18n::Phrasebook::instance();
    const bool hasReport = track.report().has_value();
    juce::PopupMenu menu;
    menu.setLookAndFeel (menuLook);
    menu.addSectionHeader (titleText);
    // Its id of 100 lies outside the range of the report items, which use their enum values as
    // ids, so copyChosen can tell them apart.
    menu.addItem (copyMeasurementsItem, book.words ("copyMeasurementsTip"), ! readingRows.empty());
    menu.addSeparator();
    menu.addSectionHeader (book.words ("originalReport"));
    menu.addItem (static_cast<int> (dorvel::ReportItem::copyText), book.words ("copyReportAsText"), hasReport);
    menu.addSeparator();
    menu.addItem (static_cast<int> (dorvel::ReportItem::saveToml), book.words ("saveReportAsTomlItem"), hasReport);
    menu.addItem (static_cast<int> (dorvel::ReportItem::saveJson), book.words ("saveReportAsJsonItem"), hasReport);
    menu.addItem (static_cast<int> (dorvel::ReportItem::savePicture), book.words ("savePictureItem"), hasReport);
    return menu;
}

void MeasurementsDrawer::showCopyMenu()
{
    // The result arrives later through the callback, by when the drawer may have been deleted; the
    // SafePointer is then null and the choice is dropped.
    popups::show (copyMenu(), juce::PopupMenu::Options().withTargetComponent (&copy),
                  [drawer = juce::Component::SafePointer<MeasurementsDrawer> (this)] (int result)
                  {
                      if (drawer != nullptr)
                          drawer->copyChosen (result);
                  });
}

// The range test accepts whatever lies between copyText and savePicture, so a new report item must
// be numbered between those two to get through.
void MeasurementsDrawer::copyChosen (int result)
{
    if (result == copyMeasurementsItem)
    {
        if (onCopyText)
            onCopyText (measurementsText());
    }
    else if (result >= static_cast<int> (dorvel::ReportItem::copyText)
             && result <= static_cast<int> (dorvel::ReportItem::savePicture))
    {
        if (onReportItem)
            onReportItem (static_cast<dorvel::ReportItem> (result));
    }
}

// Works from the right edge inwards: copy button, download button, then the title in what is left.
// At a width of 320 the copy button starts at 268, the download button at 224, and the title runs
// from 16 to 216. The min and max calls keep widths from going negative in a very narrow drawer.
void MeasurementsDrawer::resized()
{
    // The children are hidden while closed. Once the drawer is open, the next rebuild calls this
    // again, so they get their bounds without a change of size.
    if (! desk.look().drawerOpen)
        return;
    const int w = getWidth(), h = getHeight();
    const int inner = std::max (w - 32, 0);
    const int header = std::min (std::max (h, 0), static_cast<int> (headerMost));
    const int top = (header - 36) / 2;
    const int copyWidth = std::min (inner, 36);
    copy.setBounds (w - 16 - copyWidth, top, copyWidth, 36);
    const int rest = inner - copyWidth - std::min (inner - copyWidth, 8);
    const int downloadWidth = std::min (rest, 36);
    download.setBounds (copy.getX() - 8 - downloadWidth, top, downloadWidth, 36);
    titleBox = { 16, top, std::max (rest - downloadWidth - 8, 0), 36 };
    // The table's height plus 16 px, held to the room under the header. With 16 lines of 31.75 px
    // that is 508 + 16 = 524, so at a height of 700 the box starts at 584 and is 112 px high.
    const int rowsBlock = std::min (static_cast<int> (std::lround (static_cast<float> (lineCount()) * rowHeight())) + 16,
                                    h - header);
    readingBox.setBounds (16, header + rowsBlock + 4, inner, std::max (h - header - rowsBlock - 8, 0));
}

void MeasurementsDrawer::paint (juce::Graphics& g)
{
    if (desk.look().drawerOpen)
        paintOpen (g);
    else
        paintClosed (g);
}

void MeasurementsDrawer::paintClosed (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (panelColour);
    g.fillRoundedRectangle (b.getX() + 2.0f, b.getY() + 6.0f, std::max (b.getWidth() - 4.0f, 0.0f),
                            std::max (b.getHeight() - 12.0f, 0.0f), 8.0f);
    g.setColour (edgeColour);
    g.drawRoundedRectangle (b.getX() + 2.5f, b.getY() + 6.5f, std::max (b.getWidth() - 5.0f, 0.0f),
                            std::max (b.getHeight() - 13.0f, 0.0f), 8.0f, 1.0f);

    const auto centre = b.getCentre();
    // Restores the unrotated drawing state when the method ends.
    juce::Graphics::ScopedSaveState turned (g);
    // A quarter turn clockwise about the centre, so the label's 160 by 20 box, given in unturned
    // coordinates, ends up standing upright and reads from top to bottom.
    g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, centre.x, centre.y));
    g.setFont (dorvel::uiFont (13.0f, juce::Font::plain));
    g.setColour (dimText);
    dorvel::drawLabel (g, i18n::Phrasebook::instance().words ("measurementsTab"),
                       juce::Rectangle<float> (160.0f, 20.0f).withCentre (centre), juce::Justification::centred);
}

void MeasurementsDrawer::paintOpen (juce::Graphics& g)
{
    // Both are refilled by paintRow below. Without the reset, rectangles would pile up with each
    // paint and a click's index would no longer match its row.
    rowAreas.clear();
    damageBarArea = {};
    const auto b = getLocalBounds().toFloat();
    g.setColour (panelColour);
    g.fillRoundedRectangle (b.reduced (4.0f), 12.0f);
    g.setColour (edgeColour);
    g.drawRoundedRectangle (b.reduced (4.5f), 12.0f, 1.0f);

    const auto t = titleBox.toFloat();
    // The original has no trace colour, so its marker is drawn in faded dim text.
    g.setColour (titleColour.value_or (dimText.withAlpha (0.6f)));
    g.fillRect (t.getX(), t.getCentreY() - 10.0f, std::min (3.0f, t.getWidth()), 20.0f);
    g.setColour (brightText);
    g.setFont (dorvel::uiFont (15.5f, juce::Font::plain));
    const float indent = std::min (12.0f, t.getWidth());
    dorvel::drawLabel (g, titleText, t.withTrimmedLeft (indent), juce::Justification::centredLeft);

    auto area = juce::Rectangle<float> (b.getX() + 16.0f, b.getY() + 62.0f, std::max (b.getWidth() - 32.0f, 0.0f),
                                        std::max (b.getHeight() - 62.0f, 0.0f));
    const float r = rowHeight();
    for (std::size_t i = 0; i < readingRows.size(); ++i)
    {
        const auto index = static_cast<int> (i);
        paintRow (g, area, r, rowLabel (readingRows[i]), dorvel::withMinusSigns (readingRows[i].value), index == selected,
                  index == damageRowIndex, dorvel::withMinusSigns (secondLineTexts[i]));
    }
    // Painted after the readings, so its rectangle's index equals the row count, which is the
    // value that selects the log.
    if (! log.empty())
        paintRow (g, area, r, i18n::Phrasebook::instance().words ("log"), {},
                  selected == static_cast<int> (readingRows.size()), false, {});
}

// Cuts its slice off the top of area, which is passed by reference, so successive calls stack
// downwards. The slice is recorded even when the space has run out and it is empty; that keeps the
// indices in step, and an empty rectangle contains no point to click.
void MeasurementsDrawer::paintRow (juce::Graphics& g, juce::Rectangle<float>& area, float r, const juce::String& label,
                                   const juce::String& value, bool isSelected, bool isDamage,
                                   const juce::String& secondLine)
{
    const float wanted = (isDamage || secondLine.isNotEmpty()) ? 2.0f * r : r;
    const auto slice = area.removeFromTop (std::min (wanted, area.getHeight()));
    rowAreas.push_back (slice);

    if (isSelected)
    {
        g.setColour (accent.withAlpha (0.22f));
        g.fillRect (slice);
        g.setColour (accent);
        g.fillRect (slice.withWidth (std::min (3.0f, slice.getWidth())));
    }
    g.setColour (edgeColour.withAlpha (0.8f));
    g.fillRect (slice.getX(), slice.getBottom() - 1.0f, slice.getWidth(), 1.0f);

    g.setColour (lightText);
    g.setFont (dorvel::uiFont (14.5f, juce::Font::plain));
    dorvel::drawLabel (g, label, juce::Rectangle<float> (slice.getX() + 10.0f, slice.getY(), std::max (slice.getWidth() - 10.0f, 0.0f), r),
                       juce::Justification::centredLeft);

    if (isDamage)
    {
        const float rest = slice.getHeight() - r;
        // The bar takes up to 24 px of the second line and leaves at least 4 px free. With r at
        // 31.75 it is 24 px high and starts 33.625 px below the slice's top; with r at 20 it is 16
        // px high and starts at 20. A clipped slice brings it down to 0.
        const float barHeight = std::max (std::min (rest - 4.0f, 24.0f), 0.0f);
        damageBarArea = { slice.getX() + 10.0f, slice.getY() + r + (rest - barHeight) / 2.0f - 2.0f,
                          std::max (slice.getWidth() - 18.0f, 0.0f), barHeight };
        paintDamageBar (g, damageBarArea, damageGrade, damageScore, value);
        // The value has already gone to the bar, so the text drawing below must not run for this
        // row.
        return;
    }
    g.setColour (brightText);
    g.setFont (dorvel::uiFont (14.5f, juce::Font::bold));
    dorvel::drawLabel (g, value, juce::Rectangle<float> (slice.getX(), slice.getY(), std::max (slice.getWidth() - 8.0f, 0.0f), r),
                       juce::Justification::centredRight);
    if (secondLine.isNotEmpty())
    {
        g.setColour (lightText);
        g.setFont (dorvel::uiFont (13.0f, juce::Font::plain));
        dorvel::drawLabel (g, secondLine,
                           juce::Rectangle<float> (slice.getX() + 10.0f, slice.getY() + r - 2.0f,
                                                   std::max (slice.getWidth() - 18.0f, 0.0f), std::max (slice.getHeight() - r, 0.0f)),
                           juce::Justification::centredRight);
    }
}

void MeasurementsDrawer::mouseMove (const juce::MouseEvent& e)
{
    bool overRow = false;
    for (const auto& row : rowAreas)
        overRow = overRow || row.contains (e.position);
    // A closed drawer is clickable everywhere, an open one just on its rows.
    const bool hand = ! desk.look().drawerOpen || overRow;
    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void MeasurementsDrawer::mouseUp (const juce::MouseEvent& e)
{
    if (! dorvel::isClick (e))
        return;
    // The closed state is handled first because rowAreas may still hold rectangles from when the
    // drawer was last open. This click opens the drawer and selects nothing.
    if (! desk.look().drawerOpen)
    {
        desk.setDrawerOpen (true);
        return;
    }
    for (std::size_t i = 0; i < rowAreas.size(); ++i)
        if (rowAreas[i].contains (e.position))
        {
            selected = static_cast<int> (i);
            // The text and the highlight are all that change here; row heights don't depend on the
            // selection, so no new layout is needed.
            showReading();
            repaint();
        }
}

juce::String MeasurementsDrawer::getTooltip()
{
    // Both sides are in the drawer's own coordinates. The area is empty when the last open paint
    // drew no damage row, and an empty string shows no tooltip.
    if (damageBarArea.contains (getMouseXYRelative().toFloat()))
        return damageTip (damageGrade, damageScore);
    return {};
}
} // namespace tamblet::brimvale

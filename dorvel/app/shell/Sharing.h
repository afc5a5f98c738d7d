#pragma once

#include "appkit/ProductCard.h"
#include "core/measure/Measurer.h"
#include "core/messages/reports/MeasurementReport.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/app/shell/ReportItem.h"
#include "dorvel/widgets/ConfirmDialog.h"
#include "dorvel/widgets/FileSaver.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::dorvel
{
/** Takes the open track's measurement out of the program: the report copied as text, saved as
    TOML or JSON, or a picture of the window's content saved as PNG. The reports name the file
    without its folder, carry the product's name and version and the time the measurement reached
    the track model, and are saved through the file saver beside the track. Message thread only. */
class Sharing final
{
public:
    /** Shares the model's report; the picture is of `content`; the reports name `card`'s product;
        the saver asks its questions in `dialog` over `host`. All must outlive the sharing. */
    Sharing (const TrackModel& model, juce::Component& content, const vantrel::appkit::ProductCard& card,
             ConfirmDialog& dialog, juce::Component& host);

    Sharing (const Sharing&) = delete;
    Sharing& operator= (const Sharing&) = delete;

    /** Opens the share menu under `target` with the look and feel (none for the default); a
        chosen item is shared. */
    void showMenu (juce::Component& target, juce::LookAndFeel* look);

    /** The share menu: copy as text, a separator, save as TOML, as JSON, a picture, each in the
        current language and enabled only while the model holds a report (a partial one too). */
    juce::PopupMenu menu (juce::LookAndFeel* look) const;

    /** Copies the text report to the clipboard, or proposes "<name> loudness" with the item's
        extension beside the track and saves the report or the picture there once the user has
        chosen a file. Nothing without a report. */
    void share (ReportItem item);

    /** What a save writes, made now: the TOML or JSON report, or a snapshot of the content at
        twice its size; empty for copying and for any other item. */
    FileSaver::Writer writer (ReportItem item) const;

    /** The model's report with its path cut to the file's name; an empty record without one. */
    Measured measured() const;

    /** The product's name and version, and when the model's report arrived. */
    vantrel::session::ReportStamp stamp() const;

    /** The text report's words in the current language. */
    static vantrel::session::ReportWords reportWords();

    /** The saver every save goes through (its save dialog is `FileSaver::choose`). */
    FileSaver& saver() noexcept { return fileSaver; }

private:
    const TrackModel& model;
    juce::Component& content;
    const vantrel::appkit::ProductCard& card;
    FileSaver fileSaver;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Sharing)
};
} // namespace tamblet::dorvel

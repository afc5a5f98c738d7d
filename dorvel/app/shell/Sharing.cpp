/*
 * Carries a chosen menu item through to the clipboard or a saved file. One table ties each item to
 * its menu text, dialog title and extension; the menu is built from it, and a choice comes back as
 * the item's id and goes to share(). Copying ends there, while saving first makes a writer that
 * already holds the finished content and then hands it to the file saver. Report texts draw on the
 * same trimmed copy of the model's report and the same stamp.
 */
#include "dorvel/app/shell/Sharing.h"

#include "dorvel/app/JsonText.h"
#include "dorvel/app/ReportJson.h"
#include "dorvel/app/shell/ReportFiles.h"
#include "dorvel/app/shell/ReportStamp.h"
#include "dorvel/app/shell/ReportWording.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/Popups.h"

#include <array>
#include <utility>

namespace tamblet::dorvel
{
namespace
{
/** One item of the share menu: its menu text, the save dialog's title and the file's extension
    (none for copying). */
struct ItemWords
{
    ReportItem item;
    const char* menuKey;
    const char* titleKey;
    const char* extension;
};

// The order of the rows is the order of the menu. The null title and extension mark the row that
// is never saved to a file.
constexpr std::array<ItemWords, 4> items { {
    { ReportItem::copyText, "copyReportAsText", nullptr, nullptr },
    { ReportItem::saveToml, "saveReportAsTomlItem", "saveReportAsTomlTitle", ".toml" },
    { ReportItem::saveJson, "saveReportAsJsonItem", "saveReportAsJsonTitle", ".json" },
    { ReportItem::savePicture, "savePictureItem", "savePictureTitle", ".png" },
} };

// The pointer leads into the constant table, so it stays valid; null means that no row has the
// item.
const ItemWords* wordsOf (ReportItem item) noexcept
{
    for (const auto& row : items)
        if (row.item == item)
            return &row;
    return nullptr;
}

// Shorter than one 400 ms gating block, a file has no gated loudness at all.
constexpr double shortestGatedSeconds = 0.4;

// The picture is taken at twice the content's size in points, sharp on a high-density screen.
constexpr float pictureScale = 2.0f;

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

// The path is UTF-8 and is taken as it stands, without JUCE's check that it is absolute.
juce::File fileOf (const std::string& path)
{
    return juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 (path.c_str()));
}
} // namespace

// The saver gets a function that returns the host's address whenever it is called, which is why
// the host must still exist then.
Sharing::Sharing (const TrackModel& trackModel, juce::Component& contentComponent,
                  const vantrel::appkit::ProductCard& productCard, ConfirmDialog& dialog, juce::Component& host)
    : model (trackModel),
      content (contentComponent),
      card (productCard),
      fileSaver (dialog, [hostComponent = &host] { return hostComponent; })
{
}

juce::PopupMenu Sharing::menu (juce::LookAndFeel* look) const
{
    const auto& book = i18n::Phrasebook::instance();
    // Read once while the menu is built: an open menu does not follow the model, so share() checks
    // for a report again.
    const bool enabled = model.report().has_value();
    juce::PopupMenu shareMenu;
    shareMenu.setLookAndFeel (look);
    for (const auto& row : items)
    {
        shareMenu.addItem (static_cast<int> (row.item), book.words (row.menuKey), enabled);
        if (row.item == ReportItem::copyText)
            shareMenu.addSeparator();
    }
    return shareMenu;
}

void Sharing::showMenu (juce::Component& target, juce::LookAndFeel* look)
{
    // The menu answers later, through the callback, with 0 when it was dismissed without a choice.
    // That is why the item ids start at 1.
    popups::show (menu (look), juce::PopupMenu::Options().withTargetComponent (&target),
                  [alive = juce::WeakReference<Sharing> (this)] (int chosen)
                  {
                      // The menu may outlast the sharing when the window closes while it is open.
                      if (chosen != 0 && alive.get() != nullptr)
                          alive->share (static_cast<ReportItem> (chosen));
                  });
}

void Sharing::share (ReportItem item)
{
    // The report may have gone while the menu was open; the dereference of the report below relies
    // on this check.
    if (! model.report().has_value())
        return;
    if (item == ReportItem::copyText)
    {
        const std::string text = vantrel::session::textReport (measured(), stamp(), reportWords());
        juce::SystemClipboard::copyTextToClipboard (juce::String::fromUTF8 (text.c_str()));
        return;
    }
    const ItemWords* row = wordsOf (item);
    if (row == nullptr || row->extension == nullptr)
        return;

    const auto& book = i18n::Phrasebook::instance();
    const juce::File source = fileOf (model.report()->path);
    const juce::String extension (row->extension);
    // The track's own extension is dropped first: "Take.wav" leads to "Take loudness.toml" in the
    // same folder, not to "Take.wav loudness.toml".
    const juce::File proposed = source.getSiblingFile (
        book.wordsWith ("reportFileName", { source.getFileNameWithoutExtension() }) + extension);
    // The writer is made before the saver is called, so the content is fixed by then: another
    // track opened during the dialog does not change what is saved, and the picture is taken
    // before the dialog is asked for.
    fileSaver.save (book.words (row->titleKey), proposed, "*" + extension, book.words ("notSaved"), writer (item));
}

// Each writer owns its text or image and refers to neither the model nor the content, so it can
// run after both have changed.
FileSaver::Writer Sharing::writer (ReportItem item) const
{
    switch (item)
    {
        case ReportItem::saveToml:
            if (! model.report().has_value())
                return {};
            return textWriter (vantrel::session::tomlReport (measured(), stamp()));
        case ReportItem::saveJson:
        {
            if (! model.report().has_value())
                return {};
            // The report's JSON has no stamp of its own, so the product and the time are added to
            // it as two further members.
            const auto made = stamp();
            JsonValue report = reportJson (measured());
            report.add ("app", made.app);
            report.add ("measured", made.measured);
            return textWriter (jsonText (report) + "\n");
        }
        case ReportItem::savePicture:
            // No report is asked for here, as share() has already done so. Content of 800 by 600
            // points gives a picture of 1600 by 1200 pixels.
            return pictureWriter (content.createComponentSnapshot (content.getLocalBounds(), true, pictureScale));
        case ReportItem::copyText:
            break;
    }
    return {};
}

Measured Sharing::measured() const
{
    if (! model.report().has_value())
        return {};
    // A copy, so that cutting the path leaves the model's record whole; share() still needs the
    // full path there to propose a folder.
    Measured named = *model.report();
    named.path = utf8 (fileOf (named.path).getFileName());
    return named;
}

vantrel::session::ReportStamp Sharing::stamp() const
{
    // Without a report the zero time is passed on, which leaves the stamp's measured text empty.
    return reportStamp (card, model.report().has_value() ? model.reportTime() : juce::Time());
}

// The labels are looked up now, but the functions below look up their words when they are called.
// They capture nothing, so they can be kept after this returns; a set kept across a language
// change would mix two languages.
vantrel::session::ReportWords Sharing::reportWords()
{
    const auto& book = i18n::Phrasebook::instance();
    vantrel::session::ReportWords words;
    words.integratedLabel = utf8 (book.words ("readingIntegrated"));
    words.truePeakLabel = utf8 (book.words ("readingTruePeak"));
    words.lraLabel = utf8 (book.words ("readingLra"));
    words.shortTermMaxLabel = utf8 (book.words ("readingShortTermMax"));
    words.momentaryMaxLabel = utf8 (book.words ("readingMomentaryMax"));
    words.plrLabel = utf8 (book.words ("readingPlr"));
    words.productLine = utf8 (book.words ("brimvaleFinishesIt"));
    words.channelsWords = [] (int channels)
    {
        const auto& phrases = i18n::Phrasebook::instance();
        if (channels == 1)
            return utf8 (phrases.words ("mono"));
        if (channels == 2)
            return utf8 (phrases.words ("stereo"));
        return utf8 (phrases.wordsWith ("channelCount", { juce::String (channels) }));
    };
    words.noVerdictWords = [] (const LoudnessReport& report)
    {
        const auto& phrases = i18n::Phrasebook::instance();
        juce::String reason;
        // A file of 0.3 s is called too short and one of exactly 0.4 s or longer silent. When
        // there is a loudness after all, the reason stays empty and the phrase is filled with
        // nothing.
        if (! report.integratedLufs.has_value())
            reason = phrases.words (report.seconds < shortestGatedSeconds ? "noVerdictShort" : "noVerdictSilent");
        return utf8 (phrases.wordsWith ("nothingToJudge", { reason }));
    };
    words.whatItDoesWords = [] (const Verdict& verdict) { return utf8 (verdictWords (verdict, reportVerdictKeys)); };
    words.unmasteredWords = [] (const LoudnessReport& report) { return utf8 (unmasteredWords (report)); };
    return words;
}
} // namespace tamblet::dorvel

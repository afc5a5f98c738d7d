/*
 * Carries a save through a chain of callbacks: save opens the chooser, its answer goes to chosen,
 * and that calls write directly or from the replace question. Title and writer travel by value
 * inside the callbacks, because save has long returned when they run.
 */
#include "dorvel/widgets/FileSaver.h"

#include "dorvel/i18n/Phrasebook.h"

#include <utility>

namespace tamblet::dorvel
{
// The default chooser captures this, so a saver has to stay at the address where it was built.
FileSaver::FileSaver (ConfirmDialog& confirmDialog, std::function<juce::Component*()> hostFunction)
    : choose ([this] (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                      std::function<void (const juce::File&)> done)
              { openChooser (title, initialFile, patterns, std::move (done)); }),
      dialog (confirmDialog),
      host (std::move (hostFunction))
{
}

void FileSaver::save (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                      const juce::String& failTitle, Writer writer)
{
    if (! choose)
        return;
    choose (title, initialFile, patterns,
            [this, failTitle, writer = std::move (writer)] (const juce::File& file) { chosen (file, failTitle, writer); });
}

void FileSaver::openChooser (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                             std::function<void (const juce::File&)> done)
{
    // Kept in a member because launchAsync returns at once and the chooser must live until the
    // user answers.
    chooser = std::make_unique<juce::FileChooser> (title, initialFile, patterns, true, false, nullptr);
    // Without the flag that warns about overwriting, the replace question is asked once, by
    // chosen.
    chooser->launchAsync (juce::FileBrowserComponent::saveMode,
                          [done = std::move (done)] (const juce::FileChooser& finished) { done (finished.getResult()); });
}

void FileSaver::chosen (const juce::File& file, const juce::String& failTitle, Writer writer)
{
    if (file == juce::File())
        return;
    if (! file.exists())
    {
        write (file, failTitle, writer);
        return;
    }
    auto* parent = hostComponent();
    // With nowhere to ask, the existing file is left as it is.
    if (parent == nullptr)
        return;
    const auto& book = i18n::Phrasebook::instance();
    ConfirmDialog::Message question;
    question.kind = ConfirmDialog::question;
    question.title = book.words ("replaceTitle");
    question.message = book.wordsWith ("replaceMessage", { file.getFileName() });
    question.confirmText = book.words ("replace");
    dialog.ask (*parent, std::move (question),
                [this, file, failTitle, writer = std::move (writer)] { write (file, failTitle, writer); }, nullptr);
}

void FileSaver::write (const juce::File& file, const juce::String& failTitle, const Writer& writer)
{
    // An empty writer counts as success, since calling it would throw.
    const juce::String message = writer ? writer (file) : juce::String();
    if (message.isEmpty())
        return;
    if (auto* parent = hostComponent())
        dialog.ask (*parent, okMessage (failTitle, message), nullptr, nullptr);
}

juce::Component* FileSaver::hostComponent() const
{
    // Asked anew for each question, so the host may change while a dialog is open.
    return host ? host() : nullptr;
}
} // namespace tamblet::dorvel

#pragma once

#include "dorvel/widgets/ConfirmDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tamblet::dorvel
{
/** The one way the desktop program saves a file the user names: it asks for the target with the
    operating system's save dialog, asks before replacing a file that is already there, lets the
    caller's writer produce the file and shows a failure in the confirm dialog. The saver itself
    never deletes, renames or writes a file. Message thread only; the save dialog is asynchronous,
    and the saver must outlive the questions it asks. */
class FileSaver final
{
public:
    /** Writes the target file: an empty text when it was written, otherwise the message to show. */
    using Writer = std::function<juce::String (const juce::File& target)>;

    /** Opens a save dialog with a title, a proposed file and a wildcard, and calls `done` with the
        chosen file, or with the empty file when the dialog was cancelled. */
    using Chooser = std::function<void (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                                        std::function<void (const juce::File& chosen)> done)>;

    /** A saver that shows its questions in `dialog`, over the component `host` returns. */
    FileSaver (ConfirmDialog& dialog, std::function<juce::Component*()> host);

    /** Asks for a target file and returns at once; once one is chosen, `chosen` goes on. A save
        while the save dialog is still open replaces (and so closes) that dialog. */
    void save (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
               const juce::String& failTitle, Writer writer);

    /** Goes on with a chosen file: nothing for the empty file (a cancelled dialog); for a file
        that exists, asks whether to replace it and writes only when told to; otherwise writes at
        once. */
    void chosen (const juce::File& file, const juce::String& failTitle, Writer writer);

    /** Runs the writer on the file and shows its failure message, if any, under `failTitle`. */
    void write (const juce::File& file, const juce::String& failTitle, const Writer& writer);

    /** What `save` asks the file with: the operating system's own save dialog unless the owner
        sets another (the tests, which never open one). */
    Chooser choose;

private:
    /** Opens the operating system's save dialog, in save mode only: the saver asks about
        replacing itself. */
    void openChooser (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                      std::function<void (const juce::File&)> done);

    /** The host component, or none when there is no host to show a question in. */
    juce::Component* hostComponent() const;

    ConfirmDialog& dialog;
    std::function<juce::Component*()> host;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace tamblet::dorvel

#pragma once

#include "dorvel/widgets/Pill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tamblet::dorvel
{
/** The desktop program's one dialog: an overlay that covers its parent, dims it and shows a
    centred box with a title, a message, optional rows of label and value, an optional hosted panel
    and one or two pill buttons. It asks questions, shows notices and hosts panels; its owner keeps
    it, and it lives hidden inside the parent it last covered until asked again.

    While it shows, it takes every key without Ctrl (Esc dismisses, Return confirms a plain question
    or a notice), so the window's Ctrl shortcuts still work. Its callbacks run after it has been
    dismissed, so a callback may ask the next question. Message thread only. */
class ConfirmDialog final : public juce::Component,
                            private juce::ComponentListener
{
public:
    /** What a message is, and so which buttons it shows and what confirming takes. */
    enum Kind : int
    {
        /** Two buttons: the confirm button and Cancel. */
        question = 0,
        /** Like a question, but the confirm button must be pressed twice: the first press arms it. */
        dangerousQuestion = 1,
        /** One button, which only closes the dialog. */
        notice = 2,
        /** Two named answers, each with its own callback. */
        choice = 3
    };

    /** One question or notice. */
    struct Message
    {
        /** A `Kind`. */
        int kind = question;
        /** The bold first line. */
        juce::String title;
        /** The wrapped text under the title. */
        juce::String message;
        /** The confirm button's text. */
        juce::String confirmText;
        /** A choice's second answer; a dangerous question's confirm text once armed; unused otherwise. */
        juce::String otherText;
        /** Label and value lines under the message. */
        std::vector<std::pair<juce::String, juce::String>> rows;
    };

    /** Makes the dialog hidden, with its two buttons as children. */
    ConfirmDialog();
    ~ConfirmDialog() override;
    ConfirmDialog (const ConfirmDialog&) = delete;
    ConfirmDialog& operator= (const ConfirmDialog&) = delete;

    /** Shows the message over the parent, replacing an open question without calling its
        callbacks. `onConfirm` runs when the message is confirmed (never for a notice); `onOther`
        runs when a choice's second answer is taken (only for a choice). */
    void ask (juce::Component& parent, Message message, std::function<void()> onConfirm,
              std::function<void()> onOther);

    /** Shows a notice titled `title` that hosts the panel (the dialog owns it from now on, and
        deletes any panel it hosted before). */
    void showPanel (juce::Component& parent, const juce::String& title, std::unique_ptr<juce::Component> panel);

    /** Closes the dialog as cancelled: no callback runs, a hosted panel is deleted and the
        keyboard focus goes back to where it was before the dialog opened. */
    void dismiss();

    /** Handles a key while the dialog shows: false when it is hidden or Ctrl is held, so the key
        goes on to the window; otherwise Esc dismisses, Return confirms a question or a notice, and
        every other key is taken (true). */
    bool handleKey (const juce::KeyPress& key);

    /** The message last asked, as given. */
    const Message& shown() const noexcept { return current; }

    /** Whether a dangerous question has been armed by its first confirm press. */
    bool isArmed() const noexcept { return armed; }

    /** The millisecond counter the second press of a dangerous question is timed by; JUCE's
        counter unless the owner sets another. */
    std::function<std::uint32_t()> clock { [] { return juce::Time::getMillisecondCounter(); } };

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void confirmPressed();
    void otherPressed();
    void layOut();
    juce::TextLayout layMessage (float width) const;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;

    Message current;
    std::function<void()> confirmCallback;
    std::function<void()> otherCallback;
    juce::Component::SafePointer<juce::Component> parent;
    juce::Component::SafePointer<juce::Component> focusBefore;
    std::unique_ptr<juce::Component> panel;
    bool armed = false;
    std::uint32_t armedAt = 0;
    Pill confirm;
    Pill other;

    // What the layout worked out, kept for painting and for telling a click outside the box.
    juce::Rectangle<int> box;
    int bodyHeight = 0;
    juce::TextLayout messageLayout;
};

/** A notice: one OK button, no rows. */
ConfirmDialog::Message okMessage (const juce::String& title, const juce::String& message);

/** A choice between two named answers, no rows. */
ConfirmDialog::Message choiceMessage (const juce::String& title, const juce::String& message,
                                      const juce::String& confirmText, const juce::String& otherText);
} // namespace tamblet::dorvel

/*
 * Shows a badge that opens an about panel in a dimming overlay, and prepares the texts it
 * displays. A click on the badge passes its window to showAbout, which builds the panel, puts it
 * in an overlay and hands both the same close function. That function posts closeAbout, so closing
 * happens later on the message thread. The badge owns the overlay and the overlay owns the panel,
 * so letting go of one pointer takes down both. Two free functions at the end fill brace
 * placeholders and bring versions into one form.
 */
#include "appkit/VersionBadge.h"

#include "appkit/AboutPanel.h"
#include "appkit/KitWords.h"

namespace vantrel::appkit
{
namespace
{
// The maker's page that thanks a donation; the panel adds where the visitor came from.
constexpr const char* makerDonationPage = "https://pellory.com/donate";

// The length goes along because a string_view need not end in a zero.
juce::String fromUtf8 (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}
} // namespace

// The donation address is set from the start, so the donation row is there unless the application
// empties `donationUrl`.
VersionBadge::Config::Config()
    : privacyShort (defaultPrivacyShort),
      privacyLong (githubPrivacyText),
      donationPrompt (defaultDonationPrompt),
      donationUrl (makerDonationPage)
{
}

VersionBadge::Config::Config (const Config&) = default;
VersionBadge::Config::Config (Config&&) noexcept = default;
VersionBadge::Config& VersionBadge::Config::operator= (const Config&) = default;
VersionBadge::Config& VersionBadge::Config::operator= (Config&&) noexcept = default;
VersionBadge::Config::~Config() = default;

VersionBadge::AboutOverlay::AboutOverlay (juce::Component& parent, std::unique_ptr<Panel> panel)
    : covered (&parent), shown (std::move (panel))
{
    setWantsKeyboardFocus (true);
    addAndMakeVisible (*shown);
    // Calls resized, which reads `shown`, so the panel must be in place by now. Local bounds are
    // right because showAbout makes the overlay a child of this same parent.
    setBounds (parent.getLocalBounds());
    parent.addComponentListener (this);
}

VersionBadge::AboutOverlay::~AboutOverlay()
{
    if (covered != nullptr)
        covered->removeComponentListener (this);
    close = nullptr;
    shown.reset();
}

void VersionBadge::AboutOverlay::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black.withAlpha (0.22f)); }

void VersionBadge::AboutOverlay::resized()
{
    // Moves the panel without sizing it. A 400 x 500 panel in an 800 x 600 overlay lands at (200,
    // 50); one 700 high would start at -50 and be cut off at top and bottom.
    shown->setTopLeftPosition ((getWidth() - shown->getWidth()) / 2, (getHeight() - shown->getHeight()) / 2);
}

void VersionBadge::AboutOverlay::mouseDown (const juce::MouseEvent&)
{
    if (close)
        close();
}

bool VersionBadge::AboutOverlay::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets JUCE offer the key to the components further up.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    // Escape with a modifier is still taken, so that it never reaches what lies under the panel.
    if (key.getModifiers().withoutMouseButtons() == juce::ModifierKeys() && close)
        close();
    return true;
}

void VersionBadge::AboutOverlay::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == covered)
        setBounds (covered->getLocalBounds());
}

void VersionBadge::AboutOverlay::componentBeingDeleted (juce::Component& component)
{
    if (&component == covered)
    {
        covered->removeComponentListener (this);
        // The badge owns the overlay, so it can outlive the parent it covers. The null keeps the
        // destructor from reaching into a deleted component.
        covered = nullptr;
    }
}

VersionBadge::VersionBadge (UpdateChecker& checker, Config config, juce::String format)
    : updates (checker), settings (std::move (config)), formatWord (std::move (format))
{
    // Must come before the tooltip, which reads the name. A name the application gave wins over
    // the card's; with neither, it stays empty.
    if (settings.productName.isEmpty() && settings.productCard.has_value())
        settings.productName = fromUtf8 (typographicApostrophes (settings.productCard->productName));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (fillPlaceholders (kitWords ("{product} {version} ({format}). Click for updates"),
                                  { { "product", settings.productName },
                                    { "version", displayVersion (updates.config().version) },
                                    { "format", formatWord } }));
}

VersionBadge::~VersionBadge() { closeAbout(); }

void VersionBadge::showAbout (juce::Component& parent)
{
    auto made = std::make_unique<Panel> (*this, settings, formatWord, typeface);
    // Taken before the move below empties `made`; the panel itself stays at the same address.
    auto& panel = *made;
    auto layer = std::make_unique<AboutOverlay> (parent, std::move (made));

    // The close is posted: the overlay must not be deleted inside its own click or key handler.
    const juce::Component::SafePointer<VersionBadge> self (this);
    // The SafePointer turns null if the badge goes before the posted call runs. Two quick clicks
    // may post twice; the second call then finds nothing open and does nothing.
    const auto dismiss = [self] {
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->closeAbout();
        });
    };
    layer->close = dismiss;
    panel.close = dismiss;
    panel.setShownInOverlay (true);
    open = std::move (layer);

    // The overlay becomes a child of `parent`, not of the badge, so it would otherwise take the
    // parent's look.
    open->setLookAndFeel (&getLookAndFeel());
    parent.addAndMakeVisible (*open);
    open->toFront (true);
    // Comes last because JUCE gives focus only to a component that is showing. Without it, Escape
    // would not reach keyPressed.
    open->grabKeyboardFocus();
}

void VersionBadge::closeAbout()
{
    // Moved out first, so that nothing the deletion sets off finds the overlay half gone.
    const auto closing = std::move (open);
    if (closing != nullptr)
        closing->setLookAndFeel (nullptr);
}

void VersionBadge::setPanelTypeface (juce::Typeface::Ptr panelTypeface) { typeface = std::move (panelTypeface); }

void VersionBadge::mouseUp (const juce::MouseEvent& e)
{
    // A release that ends a drag, or one outside the badge, opens nothing.
    if (! e.mouseWasClicked() || ! getLocalBounds().contains (e.getPosition()))
        return;
    // A badge without a parent is its own top-level component, and then there is no window to
    // cover.
    if (auto* window = getTopLevelComponent(); window != this)
        showAbout (*window);
}

// Copies the text in runs, where `runStart` is the first character not yet written. For "a {x} b"
// with x = "1", the brace at 2 flushes "a ", the value follows, `runStart` becomes 5, and the last
// flush adds " b".
juce::String fillPlaceholders (const juce::String& text, const std::vector<Placeholder>& pairs)
{
    // Indexing a juce::String walks its UTF-8 from the start, so the scan runs over UTF-32.
    const auto wide = text.toUTF32();
    const auto* chars = wide.getAddress();
    const auto length = static_cast<int> (wide.length());
    juce::String out;
    int runStart = 0;
    const auto flush = [&] (int end) {
        if (end > runStart)
            out += juce::String (juce::CharPointer_UTF32 (chars + runStart), juce::CharPointer_UTF32 (chars + end));
    };
    for (int i = 0; i < length; ++i)
    {
        if (chars[i] != '{')
            continue;
        int closing = i + 1;
        while (closing < length && chars[closing] != '}')
            ++closing;
        // With no closing brace left, no later placeholder can be complete either; the final flush
        // writes the rest as it stands.
        if (closing >= length)
            break;
        const juce::String name (juce::CharPointer_UTF32 (chars + i + 1), juce::CharPointer_UTF32 (chars + closing));
        // The first pair with the name wins. For an unknown name `i` stays at the brace, so the
        // scan goes on inside it: "{a{x}" still has its "{x}" replaced.
        for (const auto& [key, value] : pairs)
            if (key == name)
            {
                flush (i);
                out += value;
                runStart = closing + 1;
                i = closing;
                break;
            }
    }
    flush (length);
    return out;
}

juce::String displayVersion (const juce::String& version)
{
    const auto text = version.trim();
    if (text.isEmpty())
        return text;
    const auto first = text[0];
    // Looks at the first character alone, so "Vnext" becomes "vnext".
    if (first == 'v' || first == 'V')
        return "v" + text.substring (1);
    if (first < '0' || first > '9')
        return text;
    return "v" + text;
}
} // namespace vantrel::appkit

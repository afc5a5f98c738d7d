/*
 * Builds and lays out the window's content around the screen that the face supplies. The face
 * picks one of three arrangements: the web one gives the screen the whole area, the product header
 * carries the screen's own strip, and the plain header holds the stamp and buttons in slots beside
 * the transport strip. The constructor wires the parts to callbacks that the owner sets, resized
 * and layoutStrip place them, and changes in the model or the update checker arrive as listener
 * calls that refresh the title and the version.
 */
#include "dorvel/app/shell/AppContent.h"

#include "appkit/KitTypeface.h"
#include "dorvel/view/Theme.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace tamblet::dorvel
{
namespace
{
using vantrel::appkit::chrome::ChromeTheme;
using vantrel::appkit::chrome::HeaderShape;
using vantrel::appkit::chrome::ProductHeader;

/** The header's resting text and glyph colour. */
const juce::Colour dimText { 0xffa8a8b8 };

/** The product's taller header: a 59 px row over a 60 px plate, its screen's strip in the row. */
constexpr int tallHeaderHeight = 60;
constexpr int tallRowHeight = 59;
/** The plain header: a 30 px row over a 50 px plate, the transport strip beside the plate. */
constexpr int plainHeaderHeight = 50;
constexpr int stripButtonWidth = 30;

ChromeTheme headerTheme()
{
    ChromeTheme theme;
    theme.background = raisedColour;
    theme.line = borderColour;
    theme.accent = accentColour;
    theme.attention = kitOrangeColour;
    theme.text = juce::Colours::white;
    theme.dimText = dimText;
    theme.brightText = juce::Colours::white;
    return theme;
}

// The same heights return in resized and layoutStrip as bounds, so both sides must change
// together: 59 and 60 when tall, 30 and 50 when plain.
HeaderShape headerShape (bool tall)
{
    HeaderShape shape;
    shape.rowHeight = tall ? static_cast<float> (tallRowHeight) : 30.0f;
    shape.plateHeight = tall ? static_cast<float> (tallHeaderHeight) : static_cast<float> (plainHeaderHeight);
    return shape;
}

juce::String utf8 (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

/** The last component of a path, cut at either separator: the program runs on Windows too. */
juce::String fileNameOf (std::string_view path)
{
    // "music/mix.wav" gives "mix.wav"; a path without a separator is returned whole, and one that
    // ends in a separator gives an empty name.
    const auto cut = path.find_last_of ("/\\");
    return utf8 (cut == std::string_view::npos ? path : path.substr (cut + 1));
}

/** Lays a component and everything below it out again, depth first, each repainted after its
    children. A child deleted by a parent's layout is skipped. */
void relayoutTree (juce::Component& component)
{
    component.resized();
    // Collected after the component's own layout, which may have added or removed children. A
    // SafePointer turns null when its component is deleted, where a plain pointer would dangle.
    std::vector<juce::Component::SafePointer<juce::Component>> children;
    for (auto* child : component.getChildren())
        children.emplace_back (child);
    for (auto& child : children)
        if (auto* alive = child.getComponent())
            relayoutTree (*alive);
    component.repaint();
}

// Accepts one to six ASCII digits: "12" passes, while an empty group, "1234567" and "2-beta" fail.
bool isDigits (const juce::String& group)
{
    if (group.isEmpty() || group.length() > 6)
        return false;
    for (int i = 0; i < group.length(); ++i)
        if (group[i] < '0' || group[i] > '9')
            return false;
    return true;
}

/** The face's screen; a face without a content factory, or one that makes nothing, is a
    programming error: the content has nothing to show. */
std::unique_ptr<TrackScreen> makeScreen (const AppFace& face, TrackModel& model)
{
    // Both throws leave from the constructor's initialiser list, so no half-built content remains
    // and the destructor does not run.
    if (! face.contentFactory)
        throw std::logic_error ("the application face carries no content factory");
    auto screen = face.contentFactory (model);
    if (screen == nullptr)
        throw std::logic_error ("the application face's content factory made no screen");
    return screen;
}

// Drops a single v of either case: "V1.2.0" gives "1.2.0".
juce::String withoutLeadingV (const juce::String& version)
{
    return version.startsWithChar ('v') || version.startsWithChar ('V') ? version.substring (1) : version;
}
} // namespace

// Members are built in their declaration order, so productHeaderStrip must be declared before
// waveBar, which takes its menu look. The separate file line is made only when neither the
// transport bar nor the title shows the file, and web switches off the product header, the file
// line and the screen option whatever else the face asks for.
AppContent::AppContent (TrackModel& trackModel, vantrel::appkit::UpdateChecker& checker, const AppFace& face)
    : model (&trackModel),
      appName (face.shownName()),
      productName (utf8 (face.productName)),
      productHeader (face.productHeader && ! face.web),
      fileInTitle (face.fileInTitle),
      web (face.web),
      screenOptionAllowed (face.screenOption && ! face.web),
      productHeaderStrip (face, {}, headerTheme(), headerShape (face.productHeader), 1),
      transportBar (trackModel),
      waveBar (face.showWaveViewBar ? std::make_unique<WaveViewBar> (trackModel, &productHeaderStrip.menuLook()) : nullptr),
      fileNameLine (! face.transportFileLine && ! face.fileInTitle && ! face.web ? std::make_unique<FileLine> (trackModel) : nullptr),
      stamp (checker, "Standalone"),
      productScreen (makeScreen (face, trackModel)),
      screenFillsContent (face.screenFillsContent)
{
    fullScreen.setIconColour (dimText);

    auto& mark = productHeaderStrip.brandMark();
    mark.setTitle (productName);
    mark.setSizeRatio (std::max (mark.widthRatio(), 1.6f));
    // JUCE calls resized by itself only when the size changes, so the new mark ratio needs this
    // call to take effect.
    productHeaderStrip.resized();
    productHeaderStrip.compareCell().setVisible (false);
    productHeaderStrip.presetCell().setVisible (false);

    // The strip's width depends on transportBar.headerWidth, so a change inside the bar means
    // placing the strip again.
    transportBar.onLayoutChange = [this] { layoutStrip(); };
    transportBar.showFileLine (face.transportFileLine);
    transportBar.showListenSwitch (face.showListenSwitch);

    words.tip (fullScreen, "fullScreenTip");
    words.tip (output, "outputTip");
    words.tip (share, "shareTip");

    fullScreen.onStateChange = [this] {
        fullScreen.setIconColour (fullScreen.getState() == juce::Button::buttonNormal ? dimText : juce::Colours::white);
    };
    // The callback is tested at the click, so the owner may set it after construction or leave it
    // empty.
    fullScreen.onClick = [this] {
        if (onFullScreen)
            onFullScreen();
    };
    for (auto* button : { &share, &output })
    {
        button->colour = dimText;
        button->hotColour = juce::Colours::white;
    }
    share.onClick = [this] {
        if (onShare)
            onShare();
    };
    output.onClick = [this] {
        if (onOutput)
            onOutput();
    };

    // The texts take new widths in a new language; laid out once the language change is through.
    words.keep ([this] { postToContent (*this); });

    stamp.setTypeface (vantrel::appkit::chrome::kitTypeface());
    stamp.setTracking (0.06f);
    stamp.setRestColour (dimText);
    stamp.setHoverColour (juce::Colours::white);
    stamp.setDotColour (kitOrangeColour);
    stamp.onClick = [this] {
        if (onAbout)
            onAbout();
    };
    // layoutStrip searches the slots from 0 upwards and ends the strip at the first visible one,
    // so the stamp has to hold slot 0.
    if (! productHeader && ! web)
    {
        productHeaderStrip.setSlot (0, &stamp, stampWidth());
        productHeaderStrip.setSlot (1, &share, stripButtonWidth);
        productHeaderStrip.setSlot (2, &fullScreen, stripButtonWidth);
        productHeaderStrip.setSlot (3, &output, stripButtonWidth);
    }

    addAndMakeVisible (*productScreen);
    if (! web)
        addAndMakeVisible (productHeaderStrip);
    if (face.showTransport && ! web)
        addAndMakeVisible (transportBar);
    if (fileNameLine != nullptr)
    {
        // Goes through the transport bar's handler, read at the click, so the owner sets onOpen in
        // one place.
        fileNameLine->onOpen = [this] {
            if (transportBar.onOpen)
                transportBar.onOpen();
        };
        fileNameLine->setShowsFormat (face.fileLineShowsFormat);
        addAndMakeVisible (*fileNameLine);
    }
    if (waveBar != nullptr)
        addAndMakeVisible (*waveBar);

    if (productHeader)
    {
        // Added after productHeaderStrip, the screen's strip and the output button lie in front of
        // it, where their bounds overlap.
        screenStrip = productScreen->headerComponent();
        if (screenStrip != nullptr)
            addAndMakeVisible (*screenStrip);
        output.speakerScale = 0.62f;
        output.colour = textColour;
        output.hotColour = juce::Colours::white;
        addAndMakeVisible (output);
        versionChecker = &checker;
        // A change listener hears only later changes, so the first version text is pushed by hand.
        // versionChecker must be set before this, as the callback does nothing while it is null.
        changeListenerCallback (&checker);
        checker.addChangeListener (this);
        productScreen->onAbout = [this] {
            if (onAbout)
                onAbout();
        };
    }

    // Registration and size come last: setSize runs resized, which needs the parts to be in place.
    model->listeners().add (this);
    setSize (face.width, face.height);
}

AppContent::~AppContent()
{
    // Set only with the product header; null means that nothing was registered with the checker.
    if (versionChecker != nullptr)
        versionChecker->removeChangeListener (this);
    model->listeners().remove (this);
}

void AppContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The text is fixed at this moment, while the lambda asks the checker anew each time it runs.
    // It holds a plain pointer, so the checker must outlive the screen's use of it.
    if (versionChecker != nullptr)
        productScreen->setVersion (versionText (*versionChecker),
                                   [checker = versionChecker] { return checker->hasNewerRelease(); });
}

void AppContent::showPlaying (bool playing)
{
    transportBar.showPlaying (playing);
    productScreen->showPlaying (playing);
}

void AppContent::setAction (std::function<void (juce::Rectangle<int>)> action)
{
    if (fileNameLine != nullptr)
    {
        // The file line takes a copy first, because the move below leaves action in an unspecified
        // state.
        fileNameLine->onChoose = action;
        fileNameLine->repaint();
    }
    transportBar.onChoose = std::move (action);
    transportBar.repaint();
    layoutStrip();
}

void AppContent::layoutStrip()
{
    if (productHeader || web)
        return;
    // The plate and the slots are measured inside the header, so the header's own x is added to
    // bring both ends into this component's coordinates.
    const int a = productHeaderStrip.getX() + productHeaderStrip.plate().getRight();
    // The strip ends where the header's right slots begin: the version stamp's slot when it holds
    // one, else the first button there is.
    int s = productHeaderStrip.getRight();
    for (int slot = 0; slot < ProductHeader::rightSlots; ++slot)
        if (auto* held = productHeaderStrip.slotComponent (slot); held != nullptr && held->isVisible())
        {
            s = productHeaderStrip.getX() + held->getX();
            break;
        }

    // With a = 200 and s = 900 there is room for 658 px: a headerWidth of 500 is kept, one of 800
    // is cut to 658. The minimum of 380 wins over the room.
    transportBar.setBounds (a + 2, 0, std::max (std::min (s - a - 42, transportBar.headerWidth()), 380), 30);
    if (fileNameLine != nullptr)
        fileNameLine->setBounds (a + 2, 31, std::max (s - a - 2, 0), 19);
    if (waveBar != nullptr)
    {
        const int r = transportBar.getRight();
        // Keeps 40 px free on both sides: with r = 700 and s = 1100 the bar starts at 740 and is
        // at most 320 wide, ending at 1060. With 80 px or less between them its width is 0.
        waveBar->setBounds (r + 40, 0, std::max (std::min (s - r - 80, waveBar->preferredWidth()), 0), 30);
    }
}

void AppContent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    if (web)
    {
        productScreen->setBounds (getLocalBounds());
        return;
    }
    if (productHeader)
    {
        productHeaderStrip.setBounds (0, 0, width, tallHeaderHeight);
        // Placed before the screen's strip, whose width is taken from this button's x.
        output.setBounds (width - 38, 14, 30, 30);
        if (screenStrip != nullptr)
        {
            const int plateRight = productHeaderStrip.plate().getRight();
            // The strip ends 4 px before the output button: with a width of 1200 and plateRight
            // 150, the button is at 1162 and the strip runs from 121 over 1037 px to 1158.
            screenStrip->setBounds (plateRight - 29, 0, std::max (0, output.getX() - plateRight + 25), tallRowHeight);
        }
        productScreen->setBounds (0, tallHeaderHeight, width, std::max (0, height - tallHeaderHeight));
        return;
    }
    // The stamp widens for its dot when it learns of a newer release, and lays its parent out.
    productHeaderStrip.setSlot (0, &stamp, stampWidth());
    // Must precede layoutStrip, which reads the plate and slot positions that follow from these
    // bounds.
    productHeaderStrip.setBounds (0, 0, width, plainHeaderHeight);
    layoutStrip();
    // A filling screen also extends beneath the header, which was added later and so lies in
    // front.
    if (screenFillsContent)
        productScreen->setBounds (getLocalBounds());
    else
        productScreen->setBounds (0, plainHeaderHeight, width, std::max (0, height - plainHeaderHeight));
}

// Runs for partial reports too, so the file's name can stand in the title while it is still being
// measured; after clear the title falls back to appName.
void AppContent::reportChanged()
{
    if (! onTitle)
        return;
    const auto& report = model->report();
    onTitle (fileInTitle && report.has_value() ? fileNameOf (report->path) + juce::String::fromUTF8 (" \xe2\x80\x94 ") + productName
                                               : appName);
}

void postToContent (AppContent& content)
{
    // The content may be deleted before the message runs; the pointer is then null and nothing
    // happens.
    juce::Component::SafePointer<AppContent> weak (&content);
    juce::MessageManager::callAsync ([weak] {
        auto* alive = weak.getComponent();
        if (alive == nullptr)
            return;
        // Goes first because it gives the children their bounds. The walk below then also reaches
        // those whose size stayed the same, which JUCE would not lay out again.
        alive->resized();
        std::vector<juce::Component::SafePointer<juce::Component>> children;
        for (auto* child : alive->getChildren())
            children.emplace_back (child);
        for (auto& child : children)
            if (auto* shown = child.getComponent())
                relayoutTree (*shown);
        alive->repaint();
    });
}

int AppContent::stampWidth() const
{
    // A text 40 px wide gives 55, or 68 with a newer release, which leaves room for the dot.
    return juce::roundToInt (stamp.preferredWidth (stamp.shortText())) + (stamp.hasNewer() ? 28 : 15);
}

juce::String versionText (const vantrel::appkit::UpdateChecker& checker)
{
    return versionText (checker.config().version);
}

// Shows the part before the first hyphen and appends a plus unless the whole version is three
// groups of digits: "1.4.2" gives "v1.4.2", "1.4.2-beta" gives "v1.4.2+", "1.4" gives "v1.4+" and
// an empty version gives "v0.0.0+".
juce::String versionText (const juce::String& version)
{
    const juce::String trimmed = version.trim();
    const juce::String v = withoutLeadingV (trimmed);
    juce::String shown = v.upToFirstOccurrenceOf ("-", false, false);
    if (shown.isEmpty())
        shown = "0.0.0";

    juce::StringArray groups;
    // Splits v and not shown, since shown has already lost the suffix that marks a version as no
    // release.
    groups.addTokens (v, ".", {});
    const bool release = groups.size() == 3 && std::all_of (groups.begin(), groups.end(), isDigits);
    return "v" + shown + (release ? "" : "+");
}
} // namespace tamblet::dorvel

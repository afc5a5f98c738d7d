#include "appkit/KitTypeface.h"

#include "dorvel/view/UiFont.h"

#include <mutex>

namespace vantrel::appkit::chrome
{
namespace
{
struct KitTypefaceHolder
{
    std::mutex lock;
    juce::Typeface::Ptr face = tamblet::dorvel::typefaceFromFontFile (kitFontFile, kitFontFileSize);
};

/** Lets the typeface go when JUCE shuts down, with JUCE's own typefaces, rather than at the
    process's end after JUCE's leak checks. */
struct KitTypefaceRelease final : juce::DeletedAtShutdown
{
    explicit KitTypefaceRelease (KitTypefaceHolder& heldBy) : holder (heldBy) {}

    ~KitTypefaceRelease() override
    {
        const std::scoped_lock guard (holder.lock);
        holder.face = nullptr;
    }

    KitTypefaceHolder& holder;
};

KitTypefaceHolder& holder()
{
    static KitTypefaceHolder made;
    return made;
}
} // namespace

juce::Typeface::Ptr kitTypeface()
{
    auto& faces = holder();
    static const auto* release = new KitTypefaceRelease (faces);
    (void) release;
    const std::scoped_lock guard (faces.lock);
    return faces.face;
}

juce::Font brandFont (float height)
{
    if (const auto face = kitTypeface())
        return juce::Font (face).withHeight (height);
    return juce::Font (height, juce::Font::bold);
}
} // namespace vantrel::appkit::chrome

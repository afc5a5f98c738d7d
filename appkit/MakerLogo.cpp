#include "appkit/MakerLogo.h"

#include <map>
#include <optional>
#include <memory>
#include <mutex>

namespace vantrel::appkit::chrome
{
namespace
{
struct Logos
{
    std::mutex lock;
    std::unique_ptr<juce::Drawable> logo;
    bool parsed = false;
    std::map<juce::uint32, std::unique_ptr<juce::Drawable>> tinted;
};

Logos& logos()
{
    static Logos kept;
    return kept;
}

/** Lets the drawables go when JUCE shuts down: they are components, which belong to JUCE's
    lifetime, not to the process's end. */
struct LogosRelease final : juce::DeletedAtShutdown
{
    ~LogosRelease() override
    {
        auto& all = logos();
        const std::scoped_lock guard (all.lock);
        all.tinted.clear();
        all.logo.reset();
    }
};

/** The logo, parsed on first use; the caller holds the lock. */
juce::Drawable* parsedLogo (Logos& all)
{
    if (! all.parsed)
    {
        all.parsed = true;
        static const auto* release = new LogosRelease();
        (void) release;
        const juce::String text = juce::String::fromUTF8 (reinterpret_cast<const char*> (makerLogoSvg),
                                                          static_cast<int> (makerLogoSvgSize));
        if (const auto xml = juce::parseXML (text))
            all.logo = juce::Drawable::createFromSVG (*xml);
    }
    return all.logo.get();
}

juce::Colour scaled (juce::Colour tint, float factor)
{
    const auto channel = [factor] (juce::uint8 c) { return static_cast<juce::uint8> (juce::roundToInt (c * factor)); };
    return juce::Colour (channel (tint.getRed()), channel (tint.getGreen()), channel (tint.getBlue()), tint.getAlpha());
}

/** Gives every shape its tone's tint, one shape at a time, so that a tone never meets a tint that
    an earlier replacement made (as replacing one colour after another across the whole logo
    would). */
void tintShapes (juce::Component& part, juce::Colour tint)
{
    const auto toned = [tint] (const juce::FillType& fill) -> std::optional<juce::Colour> {
        if (! fill.isColour())
            return std::nullopt;
        switch (fill.colour.getARGB())
        {
            case 0xffffffff: return scaled (tint, 1.0f);
            case 0xff999999: return scaled (tint, 0.8f);
            case 0xff444444: return scaled (tint, 0.45f);
            default: return std::nullopt;
        }
    };
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&part))
    {
        if (const auto fill = toned (shape->getFill()))
            shape->setFill (*fill);
        if (const auto stroke = toned (shape->getStrokeFill()))
            shape->setStrokeFill (*stroke);
    }
    for (auto* child : part.getChildren())
        tintShapes (*child, tint);
}
} // namespace

const juce::Drawable* makerLogo()
{
    auto& all = logos();
    const std::scoped_lock guard (all.lock);
    return parsedLogo (all);
}

const juce::Drawable* tintedLogo (juce::Colour tint)
{
    auto& all = logos();
    const std::scoped_lock guard (all.lock);
    auto* logo = parsedLogo (all);
    if (logo == nullptr || tint == juce::Colours::white)
        return logo;
    auto& copy = all.tinted[tint.getARGB()];
    if (copy == nullptr)
    {
        copy = logo->createCopy();
        tintShapes (*copy, tint);
    }
    return copy.get();
}
} // namespace vantrel::appkit::chrome

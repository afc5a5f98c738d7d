#include "brimvale/app/BrimvaleLogo.h"

#include <memory>

namespace tamblet::brimvale
{
namespace
{
/** The logo as its painters share it: made on the first call, and only tried once. */
struct LazyLogo
{
    std::unique_ptr<juce::Drawable> drawable;
    bool tried = false;

    const juce::Drawable* get()
    {
        if (! tried)
        {
            tried = true;
            const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (brimvaleLogoSvg),
                                                      static_cast<int> (brimvaleLogoSvgSize));
            if (const auto xml = juce::parseXML (text))
                drawable = juce::Drawable::createFromSVG (*xml);
        }
        return drawable.get();
    }
};
} // namespace

dorvel::AppFace::LogoPainter brimvaleLogoPainter()
{
    return [logo = std::make_shared<LazyLogo>()] (juce::Graphics& g, float centreX, float centreY, float size)
    {
        const auto* drawable = logo->get();
        if (drawable == nullptr)
            return;
        const juce::Rectangle<float> square (centreX - size / 2.0f, centreY - size / 2.0f, size, size);
        // The document's view box, not the bounds of what it draws, is fitted to the square, so
        // the margin the artwork leaves around its tile stays.
        if (const auto* composite = dynamic_cast<const juce::DrawableComposite*> (drawable))
            drawable->draw (g, 1.0f, juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                         .getTransformToFit (composite->getContentArea(), square));
        else
            drawable->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
    };
}
} // namespace tamblet::brimvale

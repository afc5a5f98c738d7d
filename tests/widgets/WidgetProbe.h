#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the widget tests share: mouse events made by hand, snapshots, a repaint counter and pixel
// probes.
namespace probe
{
/** A mouse event over `component` at `at`; `dragged` says whether the mouse moved since it went
    down. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> at, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             dragged ? at.translated (-20.0f, 0.0f) : at, now, 1, dragged);
}

/** The component painted into an image of its size times `scale`. */
inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

/** An ARGB image of `w` × `h`, cleared to `fill`, with `draw` run over it at pixel scale `scale`. */
inline juce::Image drawn (int w, int h, juce::Colour fill, float scale, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (w * scale), juce::roundToInt (h * scale), true);
    juce::Graphics g (image);
    g.fillAll (fill);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

/** Counts the repaints a component asks for: a component's repaint reaches its cached image. */
struct RepaintCounter final : juce::CachedComponentImage
{
    int count = 0;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
};

/** The bounds of every pixel of `image` whose alpha is above `alphaFloor`; empty when none. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, int alphaFloor = 0)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > alphaFloor)
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x);
                bottom = std::max (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

/** The brightest channel of a pixel, for telling a text from the dark fill under it. */
inline int brightness (juce::Colour c)
{
    return std::max ({ static_cast<int> (c.getRed()), static_cast<int> (c.getGreen()), static_cast<int> (c.getBlue()) });
}
} // namespace probe

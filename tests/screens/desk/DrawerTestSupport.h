#pragma once

#include "brimvale/desk/DeskWords.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/measure/Measurer.h"
#include "dorvel/i18n/Phrasebook.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempUser.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace drawertest
{
/** Loads the desk's word table into the words catalogue, as the program's face does (once). */
inline void loadDeskWords()
{
    tamblet::i18n::Phrasebook::instance().load (tamblet::brimvale::deskWords, tamblet::brimvale::deskWordsSize);
}

/** A fresh file path under the test run's temporary user folder. */
inline juce::File freshFile (const juce::String& name)
{
    static int made = 0;
    const juce::File folder (juce::String ((tempuser::userFolder() / "drawer").string()) + "/" + juce::String (++made));
    folder.createDirectory();
    return folder.getChildFile (name);
}

/** Writes `seconds` of a 1 kHz sine of the given peak level (dBFS) in every channel as WAV. */
inline juce::File writeTone (double seconds, double peakDb, double rate = 48000.0, int channels = 2, int bits = 24)
{
    const auto file = freshFile ("tone.wav");
    const auto frames = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> buffer (channels, frames);
    const auto amplitude = static_cast<float> (std::pow (10.0, peakDb / 20.0));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate)));
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, static_cast<unsigned int> (channels), bits, {}, 0));
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    return file;
}

/** The file measured by the core, with its wave trace. */
inline std::optional<tamblet::Measured> measure (const juce::File& file)
{
    tamblet::JuceSourceFactory factory;
    const auto services = tamblet::streamingServices();
    tamblet::Measurer measurer (factory, services);
    auto outcome = measurer.measure (file.getFullPathName().toStdString(), nullptr, tamblet::WaveTrace::drawn);
    return std::move (outcome.measured);
}

/** A mouse event on the component at `where`, dragged or not since the press. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> where, bool dragged = false,
                                 juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), where, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             where, now, 1, dragged);
}

/** A click (pressed and released without moving) at `where`. */
inline void clickAt (juce::Component& component, juce::Point<float> where)
{
    component.mouseDown (mouseAt (component, where));
    component.mouseUp (mouseAt (component, where));
}

/** Paints the component as it would be shown. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false);
}

/** Delivers messages, timers included, until the condition holds or ten seconds have passed. */
inline bool deliverUntil (const std::function<bool()>& condition)
{
    return messagepump::deliverUntil (condition, 10000);
}

/** The largest alpha in the rectangle of the image. */
inline int strongestInk (const juce::Image& image, juce::Rectangle<int> area)
{
    int strongest = 0;
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            strongest = std::max (strongest, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
    return strongest;
}
} // namespace drawertest

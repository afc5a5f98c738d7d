#include "dorvel/app/WaveViewSettings.h"

#include "dorvel/app/SettingsFile.h"

#include <optional>

namespace tamblet::dorvel
{
namespace
{
/** The value under `key` when it is a whole decimal integer that fits an int, a minus sign
    allowed. JUCE's own reading would take "abc" as 0 and "2x" as 2, both valid values here. */
std::optional<int> storedInteger (const juce::PropertiesFile& settings, const char* key)
{
    const juce::String text = settings.getValue (key).trim();
    const juce::String digits = text.startsWithChar ('-') ? text.substring (1) : text;
    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    return text.getIntValue();
}

/** The stored integer when it lies in first..last, else the fallback. */
int storedChoice (const juce::PropertiesFile& settings, const char* key, int first, int last, int fallback)
{
    const auto value = storedInteger (settings, key);
    return value.has_value() && *value >= first && *value <= last ? *value : fallback;
}
} // namespace

WaveView readWaveView (const juce::PropertiesFile& settings)
{
    WaveView view;
    view.method = storedChoice (settings, settingsKey::waveMethod, 0, 3, 3);
    view.scale = storedChoice (settings, settingsKey::waveScale, 0, 5, 0);
    view.colour = storedChoice (settings, settingsKey::waveColour, 0, 1, 0);
    view.channels = storedChoice (settings, settingsKey::waveChannels, 0, 2, 0);
    return view;
}

void writeWaveView (juce::PropertiesFile& settings, const WaveView& view)
{
    settings.setValue (settingsKey::waveMethod, view.method);
    settings.setValue (settingsKey::waveScale, view.scale);
    settings.setValue (settingsKey::waveColour, view.colour);
    settings.setValue (settingsKey::waveChannels, view.channels);
}
} // namespace tamblet::dorvel

/*
 * Keeps the language in the settings file as its code and converts to and from the table index
 * only here.
 */
#include "dorvel/app/SettingsLanguage.h"

#include "dorvel/app/SettingsFile.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/SystemLanguage.h"

#include <string>

namespace tamblet::dorvel
{
int settingsLanguage (const juce::PropertiesFile& settings)
{
    const std::string code = settings.getValue (settingsKey::language).toStdString();
    return i18n::languageByCode (code).value_or (i18n::systemLanguage());
}

void putSettingsLanguage (juce::PropertiesFile& settings, int index)
{
    // An index equal to languageCount is already one past the last language.
    if (index < 0 || index >= i18n::languageCount)
        return;
    const std::string_view code = i18n::languageCode (index);
    // The view carries its own length, so its size is passed along.
    settings.setValue (settingsKey::language, juce::String::fromUTF8 (code.data(), static_cast<int> (code.size())));
    settings.saveIfNeeded();
}
} // namespace tamblet::dorvel

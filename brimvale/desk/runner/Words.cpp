/*
 * Looks texts up in the shared phrasebook; a number is first turned into digits and then takes the
 * same path as a text.
 */
#include "brimvale/desk/runner/Words.h"

#include "dorvel/i18n/Phrasebook.h"

namespace tamblet::brimvale
{
juce::String words (std::string_view key)
{
    return i18n::Phrasebook::instance().words (key);
}

juce::String wordsWith (std::string_view key, const juce::String& text)
{
    return i18n::Phrasebook::instance().wordsWith (key, { text });
}

juce::String wordsWithNumber (std::string_view key, int number)
{
    return wordsWith (key, juce::String (number));
}
} // namespace tamblet::brimvale

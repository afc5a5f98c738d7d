#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace tamblet::brimvale
{
// The texts of the desk and the runner in the current language, from the process-wide words
// catalogue; any thread may ask.

/** The key's words. */
juce::String words (std::string_view key);

/** The key's words with "{0}" filled by the text. */
juce::String wordsWith (std::string_view key, const juce::String& text);

/** The key's words with "{0}" filled by the decimal digits of the number. */
juce::String wordsWithNumber (std::string_view key, int number);
} // namespace tamblet::brimvale

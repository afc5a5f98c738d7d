#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tamblet::dorvel
{
/** The language kept under "language": the words catalogue's index of the stored code when it is
    one of the twelve (exactly, case-sensitive), else the system's language (`systemLanguage`), so
    that a file of an older version, without the key, starts in the system's language. */
int settingsLanguage (const juce::PropertiesFile& settings);

/** Stores the code of the language of `index` under "language" and saves the file at once; an
    index outside the table stores nothing. */
void putSettingsLanguage (juce::PropertiesFile& settings, int index);
} // namespace tamblet::dorvel

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace tamblet::dorvel
{
/** Every key of the desktop program's settings file, with what it holds. Keys are
    case-sensitive; a missing or invalid value reads as its reader's default. */
namespace settingsKey
{
/** The words catalogue's language code, "en" … "tr"; the system's language when missing. */
inline constexpr const char* language = "language";
/** "yes" or "no"; any other value counts as not asked (`UsageConsent`). */
inline constexpr const char* usageData = "usageData";
/** The wave view's method, 0..3 (3 when missing or outside); see `readWaveView`. */
inline constexpr const char* waveMethod = "waveMethod";
/** The wave view's scale, 0..5 (0 when missing or outside). */
inline constexpr const char* waveScale = "waveScale";
/** The wave view's colouring, 0..1 (0 when missing or outside). */
inline constexpr const char* waveColour = "waveColour";
/** The wave view's channel layout, 0..2 (0 when missing or outside). */
inline constexpr const char* waveChannels = "waveChannels";
/** The kept output device: an XML element "DEVICESETUP" (JUCE's default device when missing). */
inline constexpr const char* audioDevice = "audioDevice";
/** The recent projects' order: "name", "masters" or "opened", optionally followed by
    " reversed" ("opened", newest first, when missing). */
inline constexpr const char* recentSort = "recentSort";
/** Whether updates are looked for by themselves: a boolean, true when missing. */
inline constexpr const char* updateAutoCheck = "updateAutoCheck";
/** When updates were last looked for, in milliseconds since 1970 (0 when missing). */
inline constexpr const char* updateLastCheckEpoch = "updateLastCheckEpoch";
/** The newest version seen (empty when missing). */
inline constexpr const char* updateLastSeenLatest = "updateLastSeenLatest";
/** The desk's scrolling: "pages" or "smooth" (any value but "pages" is smooth). */
inline constexpr const char* scroll = "scroll";
/** The desk's own target loudness in LUFS; used only when both own keys exist. */
inline constexpr const char* ownLufs = "ownLufs";
/** The desk's own target's true peak in dBTP; used only when both own keys exist. */
inline constexpr const char* ownDbtp = "ownDbtp";
} // namespace settingsKey

/** The settings file's options: the product's name as the application name, the maker's as the
    folder name, the suffix ".settings" and "Application Support" under the user's library on
    macOS; everything else at JUCE's defaults (per user, case-sensitive keys, saved 3000 ms after
    a change, stored as XML, no inter-process lock). */
juce::PropertiesFile::Options settingsFileOptions (const juce::String& productName, const juce::String& makerName);

/** Where the settings file of these options lives. On Linux that is the user's configuration
    folder, "$XDG_CONFIG_HOME" when it is set and absolute, else "~/.config", then the folder
    name and the application name with the suffix ("~/.config/Pellory/Brimvale.settings");
    elsewhere it is JUCE's own place for the options. */
juce::File settingsFileLocation (const juce::PropertiesFile::Options& options);

/** The settings file of the product, read from its place when it exists there (JUCE keeps the
    values in memory when the file cannot be written). A file there that cannot be read whole
    (cut short, garbled) is kept beside it as "<name>.bad" (an earlier one replaced), and every
    whole value in it is read and written back at once; when it cannot be kept so, nothing is
    written to its place for the run. Such a file's object answers false to `isValidFile`. */
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& productName, const juce::String& makerName);

/** Whether the settings tell the user's own choice under `key` or its default stands for it
    (a first start): false when the file could not be read whole and what could be read of it
    holds no `key`, so that nothing is done on the user's behalf that they may have turned off. */
bool knowsChoice (const juce::PropertiesFile& settings, const char* key);
} // namespace tamblet::dorvel

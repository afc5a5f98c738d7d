#pragma once

#include "dorvel/i18n/Languages.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::i18n
{
/** The process-wide words catalogue: every text the program shows, looked up by key in the
    current language, then in English, then shown as the key itself. It is filled from word tables
    compiled into the program, tells its listeners when the language changes, and keeps JUCE's own
    dialog texts in the current language.

    The tables are loaded on the message thread before any other thread looks a word up, and never
    change afterwards, so lookups take no lock and any thread may make them. The language is
    changed, and the listeners told, on the message thread. */
class Phrasebook
{
public:
    /** Told when the language has changed. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the thread that changed the language, once the new one is in force. */
        virtual void languageChanged() = 0;
    };

    /** The catalogue, made on first use (safely from any thread) with the shell's word table
        loaded and JUCE's texts installed for English. */
    static Phrasebook& instance();

    Phrasebook (const Phrasebook&) = delete;
    Phrasebook& operator= (const Phrasebook&) = delete;

    /** Adds a word table's text (UTF-8, `length` bytes; the texts are copied): its keys replace
        the same keys of the tables loaded before, blocks of languages the catalogue does not
        speak are ignored. The address names the table: a table already loaded from it is not
        loaded again, so the compiled-in tables are the ones to hand over. */
    void load (const void* table, std::size_t length);

    /** The key's text in the current language; English's when that language has none; the key
        itself when English has none either. */
    juce::String words (std::string_view key) const;

    /** The key's text in the given language (English for an index outside the table), with the
        same fallbacks as `words`. */
    juce::String wordsIn (int language, std::string_view key) const;

    /** True when a loaded table gives the key English words. A table names each of its keys in
        its English block, and every lookup falls back to English, so this is whether a lookup
        finds the key's words rather than showing the key itself. */
    bool hasKey (std::string_view key) const;

    /** `words` (key) with its placeholders filled: each "{n}" of the key's text is replaced by
        argument n, every occurrence, in one pass over the text, so a placeholder inside an
        argument stays as it is. A "{n}" without an argument n is kept. */
    juce::String wordsWith (std::string_view key, const std::vector<juce::String>& arguments) const;

    /** Makes the language current. When it changes, JUCE's texts are installed for it and then
        every listener is told; the current language, or an index outside the table, changes
        nothing and tells nobody. */
    void setLanguage (int language);

    /** The current language's index; English (0) until `setLanguage` says otherwise. */
    int language() const noexcept;

    /** Registers a listener (the caller keeps it alive until it is removed). */
    void addListener (Listener* listener);

    /** Unregisters a listener; one removed while the listeners are being told is not told. */
    void removeListener (Listener* listener);

private:
    Phrasebook();

    /** The key's text in the language, without fallbacks; null when it has none. */
    const juce::String* find (int language, std::string_view key) const;

    /** Makes JUCE's current mappings those of the current language. */
    void installJuceTexts() const;

    std::array<std::map<std::string, juce::String, std::less<>>, languageCount> maps;
    /** The addresses of the tables loaded so far. */
    std::vector<const void*> loaded;
    std::atomic<std::uint8_t> current { english };
    juce::ListenerList<Listener> listeners;
};

/** A channel count in words in the current language: "mono", "stereo", else "{0} channels". */
juce::String channelWords (int channels);
} // namespace tamblet::i18n

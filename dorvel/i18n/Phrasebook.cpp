#include "dorvel/i18n/Phrasebook.h"

#include "dorvel/i18n/WordTable.h"

#include <algorithm>
#include <optional>

namespace tamblet::i18n
{
// The shell's word table, compiled in from Dorvel.yaml.
extern const unsigned char shellWords[];
extern const std::size_t shellWordsSize;

namespace
{
/** JUCE's own texts that the program shows (its dialogs' buttons, the text editors' menu, the
    audio settings' labels) and the keys of their words, in the order they are installed. */
struct JuceText
{
    const char* juce;
    std::string_view key;
};

constexpr JuceText juceTexts[] {
    { "OK", "juceOk" },
    { "Cancel", "juceCancel" },
    { "Yes", "juceYes" },
    { "No", "juceNo" },
    { "Cut", "juceCut" },
    { "Copy", "juceCopy" },
    { "Paste", "jucePaste" },
    { "Delete", "juceDelete" },
    { "Select All", "juceSelectAll" },
    { "Undo", "juceUndo" },
    { "Redo", "juceRedo" },
    { "Hide", "juceHide" },
    { "Hide Others", "juceHideOthers" },
    { "Show All", "juceShowAll" },
    { "Quit", "juceQuit" },
    { "Output:", "juceOutput" },
    { "Audio device type:", "juceDeviceType" },
    { "Active output channels:", "juceOutputChannels" },
    { "none", "juceNone" },
    { "(no audio output channels found)", "juceNoOutputs" },
    { "Error when trying to open audio device!", "juceDeviceError" },
};

/** The text as a quoted string of JUCE's translation files, or none when that format cannot
    carry it. JUCE's reader turns \" \' \t \r \n back into their characters but has no escape for
    a backslash: a backslash is therefore written as it is (doubling it would double it on
    screen), except before a quote, where it is written twice so that the reader's \' leaves it.
    A backslash before "t", "r" or "n", or at the end, would be read as something else; such a
    text is left out, and JUCE shows its own English word. */
std::optional<juce::String> juceQuoted (const juce::String& text)
{
    juce::String quoted ("\"");
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        const juce::juce_wchar next = *p;
        if (c == '\\')
        {
            if (next == 0 || next == 't' || next == 'r' || next == 'n')
                return std::nullopt;
            quoted << (next == '\'' ? "\\\\" : "\\");
        }
        else if (c == '"')
            quoted << "\\\"";
        else if (c == '\n')
            quoted << "\\n";
        else if (c == '\r')
            quoted << "\\r";
        else
            quoted << juce::String::charToString (c);
    }
    return quoted + "\"";
}

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

/** A "{n}" at `at` in the text: n and the length of the placeholder, or none. Only n's plain
    decimal form counts ("{1}", not "{01}"). */
std::optional<std::pair<std::size_t, std::size_t>> placeholderAt (const std::string& text, std::size_t at)
{
    std::size_t end = at + 1;
    std::size_t index = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at <= 9)
        index = index * 10 + static_cast<std::size_t> (text[end++] - '0');
    const std::size_t digits = end - at - 1;
    if (digits == 0 || end >= text.size() || text[end] != '}' || (digits > 1 && text[at + 1] == '0'))
        return std::nullopt;
    return std::pair { index, end + 1 - at };
}
} // namespace

Phrasebook& Phrasebook::instance()
{
    static Phrasebook phrasebook;
    return phrasebook;
}

Phrasebook::Phrasebook()
{
    load (shellWords, shellWordsSize);
    installJuceTexts();
}

void Phrasebook::load (const void* table, std::size_t length)
{
    if (table == nullptr || std::find (loaded.begin(), loaded.end(), table) != loaded.end())
        return;
    loaded.push_back (table);

    const auto parsed = parseWordTable ({ static_cast<const char*> (table), length });
    for (const auto& [code, entries] : parsed)
    {
        const auto language = languageByCode (code);
        if (! language)
            continue;
        auto& map = maps[static_cast<std::size_t> (*language)];
        for (const auto& [key, text] : entries)
        {
            // A text that is not UTF-8 is a malformed line.
            if (! juce::CharPointer_UTF8::isValidString (text.data(), static_cast<int> (text.size())))
                continue;
            map.insert_or_assign (key, fromUtf8 (text));
        }
    }
}

const juce::String* Phrasebook::find (int language, std::string_view key) const
{
    if (language < 0 || language >= languageCount)
        return nullptr;
    const auto& map = maps[static_cast<std::size_t> (language)];
    const auto found = map.find (key);
    return found != map.end() ? &found->second : nullptr;
}

juce::String Phrasebook::wordsIn (int language, std::string_view key) const
{
    if (const auto* text = find (language, key))
        return *text;
    if (const auto* text = find (english, key))
        return *text;
    return juce::String::fromUTF8 (key.data(), static_cast<int> (key.size()));
}

bool Phrasebook::hasKey (std::string_view key) const
{
    return find (english, key) != nullptr;
}

juce::String Phrasebook::words (std::string_view key) const
{
    return wordsIn (language(), key);
}

juce::String Phrasebook::wordsWith (std::string_view key, const std::vector<juce::String>& arguments) const
{
    const std::string text = words (key).toStdString();
    std::string filled;
    filled.reserve (text.size());
    for (std::size_t at = 0; at < text.size();)
    {
        if (text[at] == '{')
        {
            if (const auto placeholder = placeholderAt (text, at); placeholder && placeholder->first < arguments.size())
            {
                filled += arguments[placeholder->first].toStdString();
                at += placeholder->second;
                continue;
            }
        }
        filled += text[at++];
    }
    return fromUtf8 (filled);
}

void Phrasebook::setLanguage (int language)
{
    if (language < 0 || language >= languageCount)
        return;
    const auto old = current.exchange (static_cast<std::uint8_t> (language));
    if (old == language)
        return;
    installJuceTexts();
    listeners.call ([] (Listener& listener) { listener.languageChanged(); });
}

int Phrasebook::language() const noexcept
{
    return current.load();
}

void Phrasebook::addListener (Listener* listener)
{
    listeners.add (listener);
}

void Phrasebook::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void Phrasebook::installJuceTexts() const
{
    const int now = language();
    juce::String text ("language: " + languageName (now) + "\n");
    for (const auto& pair : juceTexts)
        if (const auto words = juceQuoted (wordsIn (now, pair.key)))
            text << *juceQuoted (pair.juce) << " = " << *words << "\n";
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, false));
}

juce::String channelWords (int channels)
{
    const auto& book = Phrasebook::instance();
    if (channels == 1)
        return book.words ("mono");
    if (channels == 2)
        return book.words ("stereo");
    return book.wordsWith ("channelCount", { juce::String (channels) });
}
} // namespace tamblet::i18n

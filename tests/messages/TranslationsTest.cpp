#include "core/messages/MessageCatalogue.h"
#include "core/messages/MessageRow.h"
#include "core/messages/PlaceholderToken.h"
#include "core/messages/TermRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vantrel::session;

// Checks the translations against their English texts: the same arguments in every text, and no
// text left in English. Meant for the eleven finished translations; until then they are English
// stand-ins, which the second check refuses.

namespace
{
constexpr std::uint8_t kindString = 0;

std::multiset<std::string> placeholdersOf (std::string_view text)
{
    std::multiset<std::string> names;
    for (std::size_t position = 0; position < text.size();)
    {
        const PlaceholderToken token = nextPlaceholderToken (text, position);
        if (token.kind == PlaceholderToken::Kind::placeholder)
            names.insert (std::string (token.bytes));
        position += token.length();
    }
    return names;
}

// Units and written-out abbreviations that are the same in every language.
const std::set<std::string> sharedWords { "dB", "dBTP", "dBFS", "LUFS", "LU", "Hz", "kHz", "ms", "s", "BPM", "Tanh" };

bool isAbbreviation (const std::string& word)
{
    if (sharedWords.count (word) > 0)
        return true;
    // HPF, PLR, LRA, PEAQ, EQ, P95: capitals and digits, at least one capital.
    const bool capitalsAndDigits = std::all_of (word.begin(), word.end(), [] (char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    return word.size() >= 2 && capitalsAndDigits && std::any_of (word.begin(), word.end(), [] (char c) { return c >= 'A' && c <= 'Z'; });
}

bool isNumber (const std::string& word)
{
    return ! word.empty() && std::all_of (word.begin(), word.end(), [] (char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; });
}

// Letters are ASCII letters and the Latin, Greek and Cyrillic letters past ASCII; the symbols of
// the texts (NBSP, ±, −, ≤, ♯, —) lie outside those ranges.
bool isLetter (char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7)
           || (c >= 0x370 && c <= 0x1FFF);
}

std::vector<char32_t> codePoints (std::string_view text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + static_cast<std::size_t> (k) < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char> (text[i + static_cast<std::size_t> (k)]) & 0x3F);
        out.push_back (c);
        i += static_cast<std::size_t> (length);
    }
    return out;
}

// True when a text has no words to translate: only placeholders, numbers, symbols and the
// abbreviations above.
bool needsNoTranslation (std::string_view text)
{
    std::string rest;
    for (std::size_t position = 0; position < text.size();)
    {
        const PlaceholderToken token = nextPlaceholderToken (text, position);
        rest += token.kind == PlaceholderToken::Kind::placeholder ? std::string (" ") : std::string (token.bytes);
        position += token.length();
    }

    std::string word;
    bool wordHasForeignLetter = false;
    auto wordIsNeutral = [&] {
        const bool neutral = word.empty() || (! wordHasForeignLetter && (isNumber (word) || isAbbreviation (word)));
        word.clear();
        wordHasForeignLetter = false;
        return neutral;
    };
    for (char32_t c : codePoints (rest))
    {
        if (isLetter (c) || (c >= '0' && c <= '9'))
        {
            wordHasForeignLetter = wordHasForeignLetter || c >= 0x80;
            word += c < 0x80 ? static_cast<char> (c) : '?';
        }
        else if (! wordIsNeutral())
            return false;
    }
    return wordIsNeutral();
}

struct TextPair
{
    std::string where;
    /** The English text of the same form: a translation that equals it was left untranslated. */
    std::string english;
    /** The English text whose placeholders the translation must hold: for a plural form, English "other". */
    std::string placeholdersFrom;
    std::string translated;
};

// Every translated text with the English text it is checked against.
std::vector<TextPair> translatedTexts()
{
    std::vector<TextPair> pairs;
    const NodeRef messages = messagesDocument().child ("messages");
    for (const MessageRow& row : messageRows())
    {
        const NodeRef entry = messages.child (row.key);
        const NodeRef english = entry.child ("en");
        for (std::size_t language = 1; language < catalogueLanguageCount; ++language)
        {
            const std::string code (catalogueCodes[language]);
            const NodeRef text = entry.child (code);
            if (text.kind() == kindString)
            {
                const std::string en (english.text());
                pairs.push_back ({ std::string (row.key) + "." + code, en, en, std::string (text.text()) });
                continue;
            }
            const bool plural = entry.child ("plural").valid;
            for (std::uint32_t i = 0; i < text.childCount(); ++i)
            {
                const NodeRef form = text.element (i);
                // Each category of a plural holds the arguments of English "other"; a category
                // English lacks is compared with "other" for being left in English too.
                const NodeRef other = english.child ("other");
                const NodeRef same = english.child (form.key()).valid ? english.child (form.key()) : other;
                pairs.push_back ({ std::string (row.key) + "." + code + "." + std::string (form.key()), std::string (same.text()),
                                   std::string ((plural ? other : same).text()), std::string (form.text()) });
            }
        }
    }
    return pairs;
}
} // namespace

TEST (Translations, PredicateKnowsWhatNeedsNoTranslation)
{
    EXPECT_TRUE (needsNoTranslation ("{value}"));
    EXPECT_TRUE (needsNoTranslation ("{loud} / {file}"));
    EXPECT_TRUE (needsNoTranslation ("HPF {cutoff} (PLR {plr}, LRA 3.5 LU, 120 BPM)"));
    EXPECT_TRUE (needsNoTranslation ("\xE2\x89\xA4 {ceiling} \xE2\x80\x94 P95"));
    EXPECT_FALSE (needsNoTranslation ("Loudness"));
    EXPECT_FALSE (needsNoTranslation ("HPF {cutoff}: set by hand."));
    EXPECT_FALSE (needsNoTranslation ("\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE")); // a Cyrillic word
}

TEST (Translations, EveryTextHoldsTheArgumentsOfItsEnglishText)
{
    for (const TextPair& p : translatedTexts())
        EXPECT_EQ (placeholdersOf (p.translated), placeholdersOf (p.placeholdersFrom)) << p.where << ": " << p.translated;
}

TEST (Translations, NoTextIsLeftInEnglish)
{
    for (const TextPair& p : translatedTexts())
        EXPECT_FALSE (p.translated == p.english && ! needsNoTranslation (p.english)) << p.where << ": " << p.translated;

    const NodeRef terms = messagesDocument().child ("terms");
    for (const TermRow& t : termRows())
    {
        if (! t.alias.empty())
            continue;
        const NodeRef entry = terms.child (t.group).child (t.key);
        const std::string_view english = entry.child ("en").text();
        for (std::size_t language = 1; language < catalogueLanguageCount; ++language)
        {
            const std::string_view text = entry.child (catalogueCodes[language]).text();
            EXPECT_FALSE (text == english && ! needsNoTranslation (english)) << t.group << "." << t.key << "." << catalogueCodes[language];
        }
    }

    const NodeRef bandsEn = bandWordsDocument ("en");
    for (std::size_t language = 1; language < catalogueLanguageCount; ++language)
    {
        const NodeRef bands = bandWordsDocument (catalogueCodes[language]);
        for (std::uint32_t i = 0; i < bandsEn.childCount(); ++i)
        {
            const std::string_view band = bandsEn.element (i).key();
            for (const char* field : { "name", "short" })
            {
                const std::string_view english = bandsEn.child (band).child (field).text();
                const std::string_view text = bands.child (band).child (field).text();
                EXPECT_FALSE (text == english && ! needsNoTranslation (english)) << band << "." << field << "." << catalogueCodes[language];
            }
        }
    }
}

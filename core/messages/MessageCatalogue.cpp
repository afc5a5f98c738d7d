/*
 * Hands out the roots of the frozen documents built into the program and looks up entries in them.
 * Callers start from a root and go down by key, using the detail functions for entries that must
 * exist, which stop the program instead of returning an error.
 */
#include "core/messages/MessageCatalogue.h"

#include "core/tuning/TuningTrap.h"

namespace vantrel::session::frozen
{
extern const FrozenDoc messages;
extern const FrozenDoc numbers;
extern const FrozenDoc bandWordsCs;
extern const FrozenDoc bandWordsDe;
extern const FrozenDoc bandWordsEn;
extern const FrozenDoc bandWordsEs;
extern const FrozenDoc bandWordsFr;
extern const FrozenDoc bandWordsIt;
extern const FrozenDoc bandWordsPl;
extern const FrozenDoc bandWordsPt;
extern const FrozenDoc bandWordsRo;
extern const FrozenDoc bandWordsRu;
extern const FrozenDoc bandWordsTr;
extern const FrozenDoc bandWordsUk;
} // namespace vantrel::session::frozen

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindString = 0;
constexpr std::uint8_t kindArray = 4;

struct BandWords
{
    std::string_view code;
    const FrozenDoc* document;
};

// Sorted by code, not by language index: "en" is third here but index 0 in catalogueCodes. Search
// it by code and never index it with a language number.
const BandWords bandWords[] = {
    { "cs", &frozen::bandWordsCs }, { "de", &frozen::bandWordsDe }, { "en", &frozen::bandWordsEn },
    { "es", &frozen::bandWordsEs }, { "fr", &frozen::bandWordsFr }, { "it", &frozen::bandWordsIt },
    { "pl", &frozen::bandWordsPl }, { "pt", &frozen::bandWordsPt }, { "ro", &frozen::bandWordsRo },
    { "ru", &frozen::bandWordsRu }, { "tr", &frozen::bandWordsTr }, { "uk", &frozen::bandWordsUk },
};
} // namespace

NodeRef messagesDocument() noexcept
{
    return NodeRef::root (&frozen::messages);
}

NodeRef numbersDocument() noexcept
{
    return NodeRef::root (&frozen::numbers);
}

NodeRef bandWordsDocument (std::string_view code) noexcept
{
    if (code.size() != 2)
        return {};
    for (const BandWords& b : bandWords)
        if (b.code == code)
            return NodeRef::root (b.document);
    return {};
}

bool catalogueHasLanguage (std::uint8_t language) noexcept
{
    // Must come before catalogueCodes is read: from entry 12 on that array holds unit keys, so
    // language 13 would be compared as "percent".
    if (language >= catalogueLanguageCount)
        return false;
    const NodeRef languages = detail::requiredEntry (messagesDocument(), "languages", kindArray);
    for (std::uint32_t i = 0; i < languages.childCount(); ++i)
    {
        const NodeRef code = languages.element (i);
        // A listed code that is not a string stops the program rather than being skipped, as the
        // document is built in and no caller can cause it.
        if (code.kind() != kindString)
            tuningTrap();
        if (code.text() == catalogueCodes[language])
            return true;
    }
    return false;
}

namespace detail
{
NodeRef requiredEntry (NodeRef table, std::string_view key, std::uint8_t kind) noexcept
{
    const NodeRef entry = table.child (key);
    if (entry.kind() != kind)
        tuningTrap();
    return entry;
}

std::string_view requiredText (NodeRef table, std::string_view key) noexcept
{
    return requiredEntry (table, key, kindString).text();
}
} // namespace detail
} // namespace vantrel::session

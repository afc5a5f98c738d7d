/*
 * Resolves what a user types into catalogue keys and words the answer when that fails.
 * resolveTargets drives it: it splits each name at commas, expands by-ear, and looks up each other
 * piece with findTarget. A piece that fails goes to unmatchedNameMessage, which searches the full
 * catalogue for a target no longer offered and otherwise suggests near names. Names are compared
 * in the form normalizeTargetKey gives, so case, blanks and hyphens never decide a match.
 */
#include "cli/TargetNames.h"

#include "brimvale/shared/TargetGroups.h"
#include "cli/TextLayout.h"
#include "core/jobs/TargetKeys.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tamblet::cli
{
namespace
{
using vantrel::session::CatalogueEntry;

// Classified by hand: the <cctype> functions follow the process locale, which a host program
// may change, and take bytes above 127 as letters in some.
bool isAsciiUpper (char c) noexcept
{
    return c >= 'A' && c <= 'Z';
}

bool isAsciiLetterOrDigit (char c) noexcept
{
    return isAsciiUpper (c) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

char asciiLower (char c) noexcept
{
    return isAsciiUpper (c) ? static_cast<char> (c - 'A' + 'a') : c;
}

template <std::size_t n>
bool listed (const std::array<std::string_view, n>& keys, std::string_view key) noexcept
{
    return std::find (keys.begin(), keys.end(), key) != keys.end();
}

// The curve-4 modes, "curve4Nuke" among them, which a user names by the mode's word alone.
bool isCurve4Key (std::string_view key) noexcept
{
    return key == "curve4Nuke" || listed (vantrel::session::curve4ModeKeys, key);
}

bool contains (const std::string& text, const std::string& part)
{
    return text.find (part) != std::string::npos;
}

std::string quoted (std::string_view name)
{
    std::string text;
    text.reserve (name.size() + 2);
    text += '"';
    text.append (name);
    text += '"';
    return text;
}

// A suggestion with its rank: the lower the distance, the earlier it is listed.
struct Candidate
{
    std::size_t distance = 0;
    std::string word;
};
} // namespace

// Both sides of a comparison must go through this. "Apple-Music" and "apple music" both become
// "applemusic", while a text of punctuation alone becomes empty.
std::string normalizeTargetKey (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    for (const char c : text)
        if (isAsciiLetterOrDigit (c))
            out += asciiLower (c);
    return out;
}

std::string kebabTargetKey (std::string_view key)
{
    std::string out;
    out.reserve (key.size() + 4);
    for (const char c : key)
    {
        if (isAsciiUpper (c))
        {
            // No hyphen goes before the first character, so a key that starts with a capital does
            // not start with "-".
            if (! out.empty())
                out += '-';
            out += asciiLower (c);
        }
        else
        {
            out += c;
        }
    }
    return out;
}

std::string publicTargetKey (std::string_view key)
{
    constexpr std::string_view prefix = "curve4";
    // Both tests are needed: a mode key without the prefix, or a prefixed key that is no mode, is
    // returned unchanged. "curve4Dense" loses its first six characters and becomes "dense".
    if (vantrel::session::isModeKey (key) && key.size() >= prefix.size() && key.substr (0, prefix.size()) == prefix)
        return normalizeTargetKey (key.substr (prefix.size()));
    return std::string (key);
}

std::vector<CatalogueEntry> listedTargets()
{
    const std::vector<CatalogueEntry>& all = vantrel::session::allTargets();
    const brimvale::TargetGroups& groups = brimvale::targetGroups (1);
    std::vector<CatalogueEntry> offered;
    for (const auto* list : { &groups.main, &groups.more })
        for (const brimvale::TargetGroup& group : *list)
            for (const brimvale::TargetRow& row : group.rows)
            {
                // A group row whose key is not in the catalogue is skipped, so every entry
                // returned is a full catalogue entry.
                if (const CatalogueEntry* entry = vantrel::session::entryWithKey (all, row.key))
                    offered.push_back (*entry);
            }
    return offered;
}

std::optional<std::string> findTarget (const std::vector<CatalogueEntry>& offered, std::string_view name)
{
    const std::string wanted = normalizeTargetKey (name);
    // All keys are tried before any display name, so an entry's display name cannot hide another
    // entry's key further down the list.
    for (const CatalogueEntry& entry : offered)
        if (normalizeTargetKey (entry.key) == wanted)
            return entry.key;
    for (const CatalogueEntry& entry : offered)
    {
        const std::string displayed = normalizeTargetKey (entry.name);
        // A curve-4 mode also answers to its display name with a 4 added: "Clean 4" is compared as
        // "clean4", and "clean" + "4" equals it.
        if (displayed == wanted || (isCurve4Key (entry.key) && displayed + "4" == wanted))
            return entry.key;
    }
    return std::nullopt;
}

std::vector<std::string> nearTargetNames (const std::vector<CatalogueEntry>& offered, std::string_view name)
{
    constexpr std::size_t mostWords = 6;
    const std::string wanted = normalizeTargetKey (name);
    std::vector<Candidate> candidates;
    for (const CatalogueEntry& entry : offered)
    {
        const std::string key = normalizeTargetKey (entry.key);
        const std::string displayed = normalizeTargetKey (entry.name);
        // The nearer of the two spellings counts, since the user may have meant the key or the
        // display name.
        std::size_t d = std::min (editDistance (wanted, displayed), editDistance (wanted, key));
        // A word inside a name ("music" in apple-music) is near whatever the edits count.
        if (wanted.size() >= 2)
        {
            // The reverse test wants a key of at least three characters: "clubmix" is near "club",
            // but "cdmix" does not become near "cd" by this test.
            const bool inside = contains (key, wanted) || contains (displayed, wanted)
                             || (key.size() >= 3 && key.size() <= wanted.size() && contains (wanted, key));
            // "music" is five edits from "applemusic" and would be dropped below; the cap makes it
            // 1. A distance of 0 stays 0.
            if (inside)
                d = std::min<std::size_t> (d, 1);
        }
        // Suggestions are spelled as words the user can type: "dense" for a mode, "apple-music"
        // for a key such as appleMusic.
        if (d <= 2)
            candidates.push_back ({ d, isCurve4Key (entry.key) ? publicTargetKey (entry.key) : kebabTargetKey (entry.key) });
    }
    // The sort has to be stable, because equal distances must keep the offered order.
    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    std::vector<std::string> words;
    for (std::size_t i = 0; i < candidates.size() && i < mostWords; ++i)
        words.push_back (std::move (candidates[i].word));
    return words;
}

// Meant for a name that findTarget did not match in `offered`; a match in the full catalogue is
// therefore read as a target that was withdrawn.
std::string unmatchedNameMessage (const std::vector<CatalogueEntry>& offered, std::string_view name, std::string_view listingHint)
{
    const std::string wanted = normalizeTargetKey (name);
    const std::vector<CatalogueEntry>& all = vantrel::session::allTargets();
    const auto known = std::find_if (all.begin(), all.end(), [&wanted] (const CatalogueEntry& e) {
        return normalizeTargetKey (e.key) == wanted || normalizeTargetKey (e.name) == wanted;
    });
    if (known != all.end())
    {
        const std::string& key = known->key;
        // The hidden keys are tested first, so a key in that list gets the distributor's text
        // whatever else it is.
        if (listed (vantrel::session::hiddenTargetKeys, key))
            return distributorRetiredMessage (name);
        if (known->hasMode || vantrel::session::isModeKey (key) || listed (vantrel::session::curveModeKeys, key))
            return quoted (name)
                 + " is a mode offered no more (the max modes, the curve modes and Nuke are gone): the modes are clean, dense and extreme, by-ear all three";
        return quoted (name) + " is offered no more: name cd, lp, club, own, a standard or a service (" + std::string (listingHint)
             + " lists them)";
    }

    std::string text = "no mastering target is named " + quoted (name);
    const std::vector<std::string> near = nearTargetNames (offered, name);
    if (near.empty())
        return text + "; " + std::string (listingHint) + " lists them";
    text += "; near: ";
    for (std::size_t i = 0; i < near.size(); ++i)
        text += (i == 0 ? "" : ", ") + near[i];
    return text;
}

std::string distributorRetiredMessage (std::string_view name)
{
    return quoted (name) + " is offered no more (a distributor, YouTube Music): master for a streaming service or a standard instead";
}

std::vector<std::string> splitOnCommas (std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // At the last piece find returns npos, which min turns into the text's length, and the step
    // past it ends the loop. "cd,,lp" gives "cd" from 0 to 2, nothing at 3, "lp" from 4 to 6, and
    // then start is 7.
    while (start <= text.size())
    {
        const std::size_t comma = std::min (text.find (',', start), text.size());
        if (comma > start)
            pieces.emplace_back (text.substr (start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

std::vector<std::string> resolveTargets (const std::vector<CatalogueEntry>& offered, const std::vector<std::string>& names,
                                         std::string& error, std::string_view listingHint)
{
    std::vector<std::string> keys;
    // Keeps the first place of a key and drops repeats: "dense,by-ear" leaves dense ahead of the
    // other two modes.
    const auto add = [&keys] (std::string_view key) {
        if (std::find (keys.begin(), keys.end(), key) == keys.end())
            keys.emplace_back (key);
    };
    for (const std::string& name : names)
        for (const std::string& piece : splitOnCommas (name))
        {
            const std::string word = normalizeTargetKey (piece);
            // Tested before the lookup, because by-ear stands for several keys and findTarget can
            // return only one.
            if (word == "byear" || word == "choosebyear")
            {
                for (std::string_view key : vantrel::session::curve4ModeKeys)
                    add (key);
                continue;
            }
            const std::optional<std::string> key = findTarget (offered, piece);
            if (! key)
            {
                error = unmatchedNameMessage (offered, piece, listingHint);
                // The keys found so far are dropped, so a caller never gets part of a list.
                return {};
            }
            add (*key);
        }
    // Reached with no keys only when there was no piece at all, as for an empty list or a lone
    // ",".
    if (keys.empty())
        error = "no target named";
    return keys;
}
} // namespace tamblet::cli

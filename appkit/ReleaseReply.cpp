/*
 * Turns an update server's reply, from the maker's site or from GitHub, into an
 * `UpdateChecker::Result`. Both readers return a default result as soon as a required part fails
 * its check, and set `found` only once a usable version is known. A page address that is not on
 * the expected host gives way to the fallback page, and free text passes through
 * `cleanReleaseText`. Both end in `isNewerVersion`, which puts the strict `isVersionText` in front
 * of the lenient `parseVersion`.
 */
#include "appkit/ReleaseReply.h"

#include "appkit/FlatJsonObject.h"
#include "core/numeric/Utf8.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <tuple>

namespace vantrel::appkit
{
namespace
{
constexpr std::size_t mostSiteMembers = 32;
constexpr std::size_t longestPage = 2048;
constexpr int mostTextCharacters = 1000;
// juce::JSON reads nested values recursively; a release is a few levels deep, and a reply of a
// million brackets must not run the checker's thread out of stack.
constexpr int deepestGitHubNesting = 64;

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// Tuples compare from left to right as numbers, so 1.10.0 ranks above 1.9.5, which a comparison of
// the texts would get wrong.
std::tuple<int, int, int> ordered (const VersionNumbers& v) noexcept { return { v.major, v.minor, v.patch }; }

/** The maker's site names its latest version in one canonical form: no "v", no leading zeros. */
bool isSiteVersion (std::string_view text) noexcept
{
    if (! detail::isVersionText (text) || ! isDigit (text.front()))
        return false;
    std::size_t groupStart = 0;
    // The loop runs one step past the end so that the last group, which no dot follows, is checked
    // too. In "1.02.3" the second group has two characters and starts with a zero, so the text is
    // refused; a lone "0" passes.
    for (std::size_t i = 0; i <= text.size(); ++i)
    {
        if (i < text.size() && text[i] != '.')
            continue;
        if (i - groupStart > 1 && text[groupStart] == '0')
            return false;
        groupStart = i + 1;
    }
    return text != "0.0.0";
}

// Drops control characters other than tab and line ends, along with invisible characters and
// direction controls that could hide or reorder parts of the shown text.
bool isDroppedCharacter (std::uint32_t cp) noexcept
{
    if (cp < 0x20)
        return cp != '\t' && cp != '\n' && cp != '\r';
    return (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200B || cp == 0x200E || cp == 0x200F
           || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)
           || cp == 0xFEFF || (cp >= 0xE0000 && cp <= 0xE007F);
}

// `length` has to come from `utf8SequenceAt` for the same position, because nothing is checked
// here. The bytes E2 80 99 give (2 << 12) | (0 << 6) | 0x19 = 0x2019.
std::uint32_t decodeSequence (std::string_view text, std::size_t at, std::size_t length) noexcept
{
    const auto byte = [&] (std::size_t k) { return static_cast<std::uint32_t> (static_cast<unsigned char> (text[at + k])); };
    switch (length)
    {
        case 1:  return byte (0);
        case 2:  return ((byte (0) & 0x1F) << 6) | (byte (1) & 0x3F);
        case 3:  return ((byte (0) & 0x0F) << 12) | ((byte (1) & 0x3F) << 6) | (byte (2) & 0x3F);
        default: return ((byte (0) & 0x07) << 18) | ((byte (1) & 0x3F) << 12) | ((byte (2) & 0x3F) << 6) | (byte (3) & 0x3F);
    }
}

/** The text up to its first zero byte, when that much is strict UTF-8. */
std::optional<std::string_view> strictUtf8Text (std::string_view bytes) noexcept
{
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] != '\0')
    {
        const std::size_t length = session::utf8SequenceAt (bytes, at);
        if (length == 0)
            return std::nullopt;
        at += length;
    }
    return bytes.substr (0, at);
}

/** Whether brackets outside strings nest no deeper than the JSON reader may safely go. */
bool nestsShallowly (std::string_view text) noexcept
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > deepestGitHubNesting)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

/** Missing counts as false; anything but the boolean false does not. */
bool isFalseOrMissing (const juce::var& object, const juce::Identifier& key)
{
    if (! object.hasProperty (key))
        return true;
    const juce::var& value = object[key];
    // A null, a number 0 or the text "false" is not a boolean, so it rules the release out.
    return value.isBool() && ! static_cast<bool> (value);
}

std::string utf8Of (const juce::String& text) { return text.toStdString(); }

/** The highest counting release whose tag is the prefix and a version, and that version's text
    (its "v" still on); the earlier of two equal ones. */
std::pair<juce::var, juce::String> pickRelease (const juce::var& list, const juce::String& prefix)
{
    std::pair<juce::var, juce::String> picked;
    VersionNumbers best;
    bool any = false;
    // `list` has to be an array, since `getArray` gives null for anything else; `readGitHubReply`
    // checks that before the call.
    for (const auto& release : *list.getArray())
    {
        if (! release.isObject() || ! isFalseOrMissing (release, "draft") || ! isFalseOrMissing (release, "prerelease"))
            continue;
        const juce::String tag = release["tag_name"].toString().trim();
        if (! tag.startsWith (prefix) || tag.length() <= prefix.length())
            continue;
        const juce::String rest = tag.substring (prefix.length());
        // This also sorts out tags of products whose prefix merely starts the same: with the
        // prefix "app-", the tag "app-pro-1.2.3" leaves "pro-1.2.3", which is no version.
        if (! detail::isVersionText (utf8Of (rest)))
            continue;
        const VersionNumbers version = parseVersion (rest);
        // `any` keeps the first candidate from being measured against an unset `best`. The `<=` is
        // what lets the earlier of two equal versions stand.
        if (ordered (version) == std::tuple { 0, 0, 0 } || (any && ordered (version) <= ordered (best)))
            continue;
        best = version;
        picked = { release, rest };
        any = true;
    }
    return picked;
}
} // namespace

// Reads leniently: missing groups count as 0 and reading stops at the first character that does
// not fit, so "v1.2-beta" gives 1, 2, 0. Callers that need a well-formed version have to ask
// `isVersionText` first.
VersionNumbers parseVersion (const juce::String& text)
{
    const std::string utf8 = utf8Of (text);
    std::string_view rest = utf8;
    if (! rest.empty() && (rest.front() == 'v' || rest.front() == 'V'))
        rest.remove_prefix (1);

    int groups[3] = { 0, 0, 0 };
    std::size_t at = 0;
    for (int group = 0; group < 3; ++group)
    {
        std::size_t digits = 0;
        while (at < rest.size() && isDigit (rest[at]))
        {
            // Six digits at most keep a group within 999999, so the `int` cannot overflow; a
            // seventh digit discards the whole version.
            if (++digits > 6)
                return {};
            groups[group] = groups[group] * 10 + (rest[at] - '0');
            ++at;
        }
        if (at >= rest.size() || rest[at] != '.')
            break;
        ++at;
    }
    return { groups[0], groups[1], groups[2] };
}

bool isNewerVersion (const juce::String& candidate, const juce::String& current)
{
    if (! detail::isVersionText (utf8Of (candidate)))
        return false;
    const VersionNumbers offered = parseVersion (candidate);
    if (ordered (offered) == std::tuple { 0, 0, 0 })
        return false;
    // When the current version cannot be read, any well-formed candidate above 0.0.0 counts as
    // newer.
    if (! detail::isVersionText (utf8Of (current)))
        return true;
    return ordered (offered) > ordered (parseVersion (current));
}

namespace detail
{
// Wants exactly three groups of one to six digits, with an optional "v" in front: "v1.2.3" passes,
// while "1.2" and "1.2.3-rc" do not. The last line is what refuses trailing text.
bool isVersionText (std::string_view text) noexcept
{
    std::size_t at = 0;
    if (! text.empty() && (text.front() == 'v' || text.front() == 'V'))
        ++at;
    for (int group = 0; group < 3; ++group)
    {
        if (group > 0)
        {
            if (at >= text.size() || text[at] != '.')
                return false;
            ++at;
        }
        const std::size_t from = at;
        while (at < text.size() && isDigit (text[at]))
            ++at;
        if (at == from || at - from > 6)
            return false;
    }
    return at == text.size();
}

bool isPageOnHost (std::string_view address, const juce::String& host)
{
    constexpr std::string_view scheme = "https://";
    const std::string hostText = utf8Of (host);
    // The scheme has to be in lower case, and an empty host matches no address.
    if (hostText.empty() || address.size() > longestPage || address.substr (0, scheme.size()) != scheme)
        return false;

    // Blanks, quotes, backslashes, control characters and non-ASCII bytes are missing from this
    // list, so an address holding one is refused as a whole.
    constexpr std::string_view allowed = "#%&+,-./:=?@_~";
    for (char c : address)
    {
        const bool plain = isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (! plain && allowed.find (c) == std::string_view::npos)
            return false;
    }

    const std::string_view rest = address.substr (scheme.size());
    if (rest.size() < hostText.size()
        || ! juce::String (std::string (rest.substr (0, hostText.size()))).equalsIgnoreCase (host))
        return false;
    // What follows the host decides which host it is: "pellory.com.example" or "pellory.com:8443"
    // is another server.
    return rest.size() == hostText.size() || rest[hostText.size()] == '/' || rest[hostText.size()] == '?'
           || rest[hostText.size()] == '#';
}

juce::String cleanReleaseText (std::string_view utf8)
{
    std::string kept;
    std::size_t at = 0;
    // Dropped characters count towards the limit as well, so the work stays bounded even when
    // nothing is kept. A malformed sequence ends the loop, and the text before it is still used.
    for (int characters = 0; at < utf8.size() && characters < mostTextCharacters; ++characters)
    {
        const std::size_t length = session::utf8SequenceAt (utf8, at);
        if (length == 0)
            break;
        const std::uint32_t cp = decodeSequence (utf8, at, length);
        if (cp == '\t' || cp == '\r')
            kept += ' ';
        else if (! isDroppedCharacter (cp))
            kept.append (utf8.substr (at, length));
        at += length;
    }

    const auto first = kept.find_first_not_of (" \n");
    if (first == std::string::npos)
        return {};
    const auto last = kept.find_last_not_of (" \n");
    // `last` is the index of the final kept byte, hence the + 1: for "  ab " it is 3 and `first`
    // is 2, which gives 2 bytes.
    return juce::String::fromUTF8 (kept.data() + first, static_cast<int> (last + 1 - first));
}

UpdateChecker::Result readSiteReply (std::string_view body, const UpdateChecker::Config& config)
{
    using Kind = FlatJsonObject::Kind;
    const auto reply = readFlatJsonObject (body, mostSiteMembers);
    if (! reply)
        return {};

    const auto* schema = reply->find ("schema");
    const auto* latest = reply->find ("latest");
    const auto* outdated = reply->find ("outdated");
    const auto* url = reply->find ("url");
    const auto* notes = reply->find ("notes");
    // A missing or unfit `schema`, `latest` or `outdated` voids the reply, and so do `notes` of a
    // wrong type. An unfit `url` only leads to the fallback page.
    if (schema == nullptr || schema->kind != Kind::integer || schema->integer != 1)
        return {};
    if (latest == nullptr || latest->kind != Kind::string || ! isSiteVersion (latest->text))
        return {};
    if (outdated == nullptr || outdated->kind != Kind::boolean)
        return {};
    if (notes != nullptr && notes->kind != Kind::string && notes->kind != Kind::null)
        return {};

    UpdateChecker::Result result;
    result.found = true;
    result.version = juce::String (latest->text);
    const bool ownPage = url != nullptr && url->kind == Kind::string && isPageOnHost (url->text, updateSiteHost (config));
    result.url = ownPage ? juce::String (url->text) : releasePageFallback (config);
    if (notes != nullptr && notes->kind == Kind::string)
        result.name = cleanReleaseText (notes->text);
    // `newer` comes from comparing the two versions, not from the reply's `outdated` flag.
    result.newer = isNewerVersion (result.version, config.version);
    return result;
}

UpdateChecker::Result readGitHubReply (std::string_view body, const UpdateChecker::Config& config)
{
    const auto text = strictUtf8Text (body);
    // This has to come before the parse, because the recursion it limits happens inside the
    // parser.
    if (! text || ! nestsShallowly (*text))
        return {};

    juce::var parsed;
    if (juce::JSON::parse (juce::String::fromUTF8 (text->data(), static_cast<int> (text->size())), parsed).failed())
        return {};

    juce::var release;
    juce::String versionText;
    // With a tag prefix, the reply has to be a list of releases to pick from; without one, it has
    // to be a single release object.
    if (config.tagPrefix.isNotEmpty())
    {
        if (! parsed.isArray())
            return {};
        std::tie (release, versionText) = pickRelease (parsed, config.tagPrefix);
    }
    else if (parsed.isObject())
    {
        release = parsed;
        versionText = release["tag_name"].toString();
    }
    // Also catches a list in which no release qualified, since `pickRelease` then returns a void
    // value.
    if (! release.isObject())
        return {};

    versionText = versionText.trim();
    // The "v" is cut only from a complete version. Cut blindly, "vv1.2.3" would become "v1.2.3"
    // and pass the next check with a "v" still on.
    if ((versionText.startsWithChar ('v') || versionText.startsWithChar ('V')) && isVersionText (utf8Of (versionText)))
        versionText = versionText.substring (1);
    if (! isVersionText (utf8Of (versionText)))
        return {};

    UpdateChecker::Result result;
    result.found = true;
    result.version = versionText;
    // The page is opened in the browser: only GitHub's own pages are, whatever the reply says.
    const juce::var page = release["html_url"];
    result.url = page.isString() && isPageOnHost (utf8Of (page.toString()), updateSiteHost (config))
                     ? page.toString()
                     : releasePageFallback (config);
    if (const juce::var name = release["name"]; name.isString())
        result.name = cleanReleaseText (utf8Of (name.toString()));
    result.newer = isNewerVersion (result.version, config.version);
    return result;
}
} // namespace detail
} // namespace vantrel::appkit

/*
 * Feeds target names as a user would type them through the look-up and compares the keys, or the
 * exact error text, that come back. The resolve helper runs the whole path over listedTargets():
 * pieces are split at commas, matched to keys, and either all of them resolve or an error is
 * given. The tests of findTarget and nearTargetNames use hand-made entries instead, so changes to
 * the real catalogue cannot disturb them. The last tests check loudness and ceiling values against
 * keys that are already resolved. Messages are compared word for word, so rewording one means
 * changing its expected text here too.
 */
#include "cli/OwnValues.h"
#include "cli/TargetNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamblet::cli;

namespace
{
using Names = std::vector<std::string>;

// Handed to resolveTargets, which quotes it in messages for names it cannot place; the expected
// texts below spell it out again.
constexpr std::string_view hint = "`brimvale-cli master --list`";

struct Resolved
{
    Names keys;
    std::string error;
};

Resolved resolve (const Names& names)
{
    // The error starts with a marker text, so a test can tell "not written" from "written as
    // empty": resolving successfully must leave it as it was.
    Resolved r { {}, "untouched" };
    r.keys = resolveTargets (listedTargets(), names, r.error, hint);
    return r;
}

vantrel::session::CatalogueEntry entry (std::string_view key, std::string_view name)
{
    vantrel::session::CatalogueEntry e;
    e.key = key;
    e.name = name;
    return e;
}

Names keysOf (const std::vector<vantrel::session::CatalogueEntry>& entries)
{
    Names keys;
    for (const auto& e : entries)
        keys.push_back (e.key);
    return keys;
}
} // namespace

TEST (TargetNames, SpellingsOfAKey)
{
    // One key and its three spellings: the normal form used for comparing, the hyphenated form,
    // and the form shown to users.
    struct Case
    {
        std::string_view text, normal, kebab, typed;
    };
    // Normalizing lowers the case and drops whatever is not an ASCII letter or digit, including
    // the two bytes above ASCII in the last row. The kebab form puts a hyphen before each capital
    // except a leading one, so "Club / DJ" gives "club / -d-j". The public form drops the curve4
    // prefix and lowers what follows, but leaves other keys alone.
    for (const Case& c : { Case { "spotifyLoud", "spotifyloud", "spotify-loud", "spotifyLoud" },
                           Case { "allStreaming", "allstreaming", "all-streaming", "allStreaming" },
                           Case { "curve4Clean", "curve4clean", "curve4-clean", "clean" },
                           Case { "curve4Nuke", "curve4nuke", "curve4-nuke", "nuke" },
                           Case { "td1008", "td1008", "td1008", "td1008" },
                           Case { "Club / DJ", "clubdj", "club / -d-j", "Club / DJ" },
                           Case { "by-ear_\xc3\xa9.x", "byearx", "by-ear_\xc3\xa9.x", "by-ear_\xc3\xa9.x" } })
    {
        EXPECT_EQ (normalizeTargetKey (c.text), c.normal) << c.text;
        EXPECT_EQ (kebabTargetKey (c.text), c.kebab) << c.text;
        EXPECT_EQ (publicTargetKey (c.text), c.typed) << c.text;
    }
}

TEST (TargetNames, OfferedInGroupOrder)
{
    const Names keys = keysOf (listedTargets());
    // The slices below reach begin() + 21, so a shorter list must end the test here. Keys after
    // the 21st are allowed and not compared.
    ASSERT_GE (keys.size(), 21u);
    const Names head (keys.begin(), keys.begin() + 7);
    EXPECT_EQ (head, (Names { "curve4Clean", "curve4Dense", "curve4Extreme", "lp", "cd", "club", "own" }));
    const Names standards (keys.begin() + 7, keys.begin() + 12);
    EXPECT_EQ (standards, (Names { "td1008", "ebu", "atsc", "arib", "op59" }));
    const Names services (keys.begin() + 12, keys.begin() + 21);
    EXPECT_EQ (services, (Names { "allStreaming", "spotify", "spotifyLoud", "appleMusic", "youtube", "amazon", "tidal",
                                  "deezer", "soundcloud" }));
    // Keys that must not be offered; most of them get an explanation of their own when typed, as
    // UnresolvedNames shows.
    for (const std::string_view gone : { "maxDense", "curveDense", "curve4Nuke", "distrokid", "youtubeMusic", "bandcamp", "cdDynamic" })
        EXPECT_EQ (std::find (keys.begin(), keys.end(), gone), keys.end()) << gone;
}

TEST (TargetNames, ResolvedNames)
{
    struct Case
    {
        Names names;
        Names keys;
    };
    // What by-ear stands for, in the order expected when nothing was named before it.
    const Names modes { "curve4Clean", "curve4Dense", "curve4Extreme" };
    // A key keeps the place of its first mention and is not repeated. So "dense,by-ear" gives
    // Dense first and then only the two modes still lacking, while "by-ear,dense" gives the plain
    // mode order. Empty pieces, as in "spotify,,cd" or ",own,", are skipped without an error.
    for (const Case& c : {
             Case { { "spotifyLoud" }, { "spotifyLoud" } },
             Case { { "spotify-loud" }, { "spotifyLoud" } },
             Case { { "Spotify Loud" }, { "spotifyLoud" } },
             Case { { "SPOTIFY_LOUD" }, { "spotifyLoud" } },
             Case { { "spotify loud" }, { "spotifyLoud" } },
             Case { { "clean" }, { "curve4Clean" } },
             Case { { "Clean" }, { "curve4Clean" } },
             Case { { "Clean 4" }, { "curve4Clean" } },
             Case { { "clean4" }, { "curve4Clean" } },
             Case { { "dense" }, { "curve4Dense" } },
             Case { { "dense,by-ear" }, { "curve4Dense", "curve4Clean", "curve4Extreme" } },
             Case { { "by-ear,dense" }, modes },
             Case { { "By Ear" }, modes },
             Case { { "choose-by-ear", "clean" }, modes },
             Case { { "cd,cd" }, { "cd" } },
             Case { { "cd", "CD" }, { "cd" } },
             Case { { "spotify,,cd" }, { "spotify", "cd" } },
             Case { { ",own," }, { "own" } },
             Case { { "all-streaming", "apple-music" }, { "allStreaming", "appleMusic" } },
         })
    {
        const Resolved r = resolve (c.names);
        EXPECT_EQ (r.keys, c.keys) << c.names.front();
        EXPECT_EQ (r.error, "untouched") << c.names.front();
    }
}

TEST (TargetNames, UnresolvedNames)
{
    // Three explanations for names that were once offered. Each follows the name in quotes,
    // spelled as typed: "YouTube Music" keeps its capitals and space.
    const std::string modeGone = " is a mode offered no more (the max modes, the curve modes and Nuke are gone): the modes are "
                                 "clean, dense and extreme, by-ear all three";
    const std::string targetGone = " is offered no more: name cd, lp, club, own, a standard or a service (`brimvale-cli master --list` lists them)";
    const std::string distributor = " is offered no more (a distributor, YouTube Music): master for a streaming service or a standard instead";
    struct Case
    {
        Names names;
        std::string error;
    };
    // An unknown name gets either near suggestions or the hint, not both: "spotfy" has a near
    // word, "xyz" has none. A list holding nothing but commas is treated like no list at all.
    for (const Case& c : {
             Case { { "," }, "no target named" },
             Case { {}, "no target named" },
             Case { { "spotify,xyz,cd" }, "no mastering target is named \"xyz\"; `brimvale-cli master --list` lists them" },
             // The first unknown piece ends the look-up; the later one is never explained.
             Case { { "spotify,xyz", "distrokid" }, "no mastering target is named \"xyz\"; `brimvale-cli master --list` lists them" },
             Case { { "spotfy" }, "no mastering target is named \"spotfy\"; near: spotify" },
             Case { { "music" }, "no mastering target is named \"music\"; near: apple-music, amazon" },
             Case { { "distrokid" }, "\"distrokid\"" + distributor },
             Case { { "YouTube Music" }, "\"YouTube Music\"" + distributor },
             Case { { "cd-dynamic" }, "\"cd-dynamic\"" + targetGone },
             Case { { "bandcamp" }, "\"bandcamp\"" + targetGone },
             Case { { "Clean 2" }, "\"Clean 2\"" + modeGone },
             Case { { "max-clean" }, "\"max-clean\"" + modeGone },
             Case { { "nuke" }, "\"nuke\"" + modeGone },
         })
    {
        const Resolved r = resolve (c.names);
        // Resolving is all or nothing: in "spotify,xyz,cd" two of the pieces are valid, yet no key
        // is returned.
        EXPECT_TRUE (r.keys.empty()) << c.error;
        EXPECT_EQ (r.error, c.error);
    }
}

TEST (TargetNames, AKeyMatchWinsOverAnEarlierDisplayName)
{
    // "second" matches the first entry's display name and the second entry's key. Expecting
    // "second" proves that the keys of all entries are tried before any display name.
    const std::vector<vantrel::session::CatalogueEntry> offered { entry ("first", "Second"), entry ("second", "Other") };
    EXPECT_EQ (findTarget (offered, "second"), "second");
    EXPECT_EQ (findTarget (offered, "Other"), "second");
    EXPECT_EQ (findTarget (offered, "nothing"), std::nullopt);
}

TEST (TargetNames, AtMostSixNearWordsNearestFirst)
{
    // The entries share one display name that resembles none of the words looked up, so only the
    // keys decide the result.
    const auto offer = [] (std::initializer_list<std::string_view> keys) {
        std::vector<vantrel::session::CatalogueEntry> offered;
        for (const std::string_view key : keys)
            offered.push_back (entry (key, "Name"));
        return offered;
    };
    // Containing the name counts as one edit; equals keep the order given.
    EXPECT_EQ (nearTargetNames (offer ({ "xbcx", "abcxxxx", "ab", "zzzzzz" }), "abc"), (Names { "abcxxxx", "ab", "xbcx" }));
    // Seven keys are one edit away: abcDe (by containing the name), ab, abcd and abc1 to abc4. The
    // limit of six drops abc4, and xbcx with its two edits comes after them although it was
    // offered first. The suggestion for abcDe is printed in its hyphenated form.
    EXPECT_EQ (nearTargetNames (offer ({ "xbcx", "abcDe", "ab", "abcd", "abc1", "abc2", "abc3", "abc4" }), "abc"),
               (Names { "abc-de", "ab", "abcd", "abc1", "abc2", "abc3" }));
    // A key of three bytes or more inside the name is near too; a shorter one only by its edits.
    EXPECT_EQ (nearTargetNames (offer ({ "cd", "spotify" }), "myspotifymaster"), (Names { "spotify" }));
    // No suggestion is an empty list; a poor match is not offered in its place.
    EXPECT_EQ (nearTargetNames (offer ({ "spotify" }), "q"), (Names {}));
}

TEST (TargetNames, SplitOnCommas)
{
    // Empty pieces vanish, but spaces stay, as in " b"; it is normalizing that later ignores them.
    EXPECT_EQ (splitOnCommas ("a, b,,c,"), (Names { "a", " b", "c" }));
    EXPECT_EQ (splitOnCommas (""), (Names {}));
    EXPECT_EQ (splitOnCommas (",,"), (Names {}));
}

TEST (OwnValues, AskedValuesAgainstTheKeys)
{
    // The grid and the choices are part of the message, so a change of the accepted values must be
    // made here as well.
    const std::string lufsGrid = "Own's loudness is -20 to -6 LUFS in steps of 0.5";
    const std::string tpChoices = "Own's ceiling is -3, -2, -1.5, -1, -0.5, -0.3 or -0.1 dBTP";
    struct Case
    {
        Names keys;
        OwnValues asked;
        std::string problem;
    };
    // Rounding noise of 5e-10 is accepted as on the grid, but -13.3 lies between steps, and -5.5
    // is on a step but above -6. With both values wrong, only the loudness is reported. A single
    // key other than own is enough to refuse a value, and the message names that target. For
    // curve4Nuke, which is not offered, the public key "nuke" stands in for a display name. With
    // no keys, or no values asked, there is no problem to report.
    for (const Case& c : {
             Case { { "own" }, { -13.5, -1.0 }, "" },
             Case { { "own" }, { -13.5 + 5e-10, -0.3 }, "" },
             Case { { "own" }, { -13.3, std::nullopt }, "--lufs -13.3: " + lufsGrid },
             Case { { "own" }, { -5.5, std::nullopt }, "--lufs -5.5: " + lufsGrid },
             Case { { "own" }, { std::nullopt, -0.2 }, "--tp -0.2: " + tpChoices },
             Case { { "own" }, { -13.3, -0.2 }, "--lufs -13.3: " + lufsGrid },
             Case { {}, { -14.0, -1.0 }, "" },
             Case { { "own", "spotify" }, { -14.0, std::nullopt }, "--lufs goes with --target own only: Spotify has its own loudness and ceiling" },
             Case { { "own", "spotify" }, { std::nullopt, -1.0 }, "--tp goes with --target own only: Spotify has its own loudness and ceiling" },
             Case { { "curve4Dense" }, { -14.0, -1.0 }, "--lufs and --tp go with --target own only: Dense has its own loudness and ceiling" },
             Case { { "curve4Nuke" }, { -14.0, std::nullopt }, "--lufs goes with --target own only: nuke has its own loudness and ceiling" },
             Case { { "curve4Dense", "spotify" }, {}, "" },
         })
        EXPECT_EQ (ownValuesProblem (c.keys, c.asked, "--lufs", "--tp", "--target own"), c.problem);
}

TEST (OwnValues, PlainNumbers)
{
    // Six significant digits with trailing zeros dropped: -13.3 prints as typed rather than as its
    // long binary value, and 1234567 becomes 1.23457e+06.
    for (const auto& [value, text] : std::vector<std::pair<double, std::string>> {
             { -20.0, "-20" }, { 0.5, "0.5" }, { -13.3, "-13.3" }, { -0.1, "-0.1" }, { 1234567.0, "1.23457e+06" }, { -1e-9, "-1e-09" } })
        EXPECT_EQ (plainNumberText (value), text);
}

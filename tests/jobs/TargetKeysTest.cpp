/*
 * Checks the key predicates against a table of keys, then the sizes and some end entries of the
 * key lists.
 */
#include "core/jobs/TargetKeys.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel::session;

TEST (TargetKeys, ThePredicatesOverTheLists)
{
    struct Case
    {
        std::string key;
        // In these rows no key is both a mode and fixed, and a service or standard key is fixed
        // too; "own", "lp", "cd" and "club" are fixed alone.
        bool mode, fixed, serviceOrStandard;
    };
    // The last rows are near misses: a capital, a trailing space, a bare prefix, and "ebu" with a
    // null character, kept by the explicit length of 4, which a comparison stopping at the null
    // would accept.
    const Case cases[] = {
        { "curve4Clean", true, false, false },  { "curve4Dense", true, false, false },
        { "curve4Extreme", true, false, false }, { "curve4Nuke", true, false, false },
        { "curveDense", false, false, false },  { "maxNuke", false, false, false },
        { "own", false, true, false },          { "lp", false, true, false },
        { "cd", false, true, false },           { "club", false, true, false },
        { "allStreaming", false, true, true },  { "spotify", false, true, true },
        { "spotifyLoud", false, true, true },   { "soundcloud", false, true, true },
        { "td1008", false, true, true },        { "ebu", false, true, true },
        { "op59", false, true, true },          { "youtubeMusic", false, false, false },
        { "distrokid", false, false, false },   { "cdDynamic", false, false, false },
        { "bandcamp", false, false, false },    { "", false, false, false },
        { "Spotify", false, false, false },     { "spotify ", false, false, false },
        { std::string ("ebu\0", 4), false, false, false }, { "curve4", false, false, false },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ (isModeKey (c.key), c.mode) << c.key;
        EXPECT_EQ (isFixedTargetKey (c.key), c.fixed) << c.key;
        EXPECT_EQ (isServiceOrStandardKey (c.key), c.serviceOrStandard) << c.key;
    }
}

TEST (TargetKeys, TheListsInTheirOrder)
{
    // Four curve4 keys pass as modes above, so isModeKey accepts one more than this list holds.
    EXPECT_EQ (curve4ModeKeys.size(), 3u);
    EXPECT_EQ (serviceKeys.front(), "allStreaming");
    EXPECT_EQ (serviceKeys.back(), "soundcloud");
    EXPECT_EQ (standardKeys.size(), 5u);
    EXPECT_EQ (hiddenTargetKeys.size(), 9u);
    EXPECT_EQ (hiddenTargetKeys.front(), "youtubeMusic");
}

/*
 * Pins the target catalogue down with tables: which entries exist and in what order, and what
 * follows from a key, such as its levels, mode, damage limit, expected passes and plan shares. A
 * key goes through the catalogue or a free function and comes back as a value, an absent optional
 * or a list of requests for a session. Request builders take a counter by reference and move it
 * on, so successive calls continue the tag numbering. Most tests read the shared instance; those
 * that need another configuration change a loaded one and move it into a catalogue of their own.
 */
#include "core/jobs/TargetCatalogue.h"
#include "core/jobs/PickerGroup.h"
#include "core/jobs/TargetKeys.h"
#include "core/messages/CoreTexts.h"
#include "core/messages/MessageLanguage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
const std::string minus = "\xE2\x88\x92";

const TargetCatalogue& catalogue()
{
    return TargetCatalogue::instance();
}

/** An optional number as text, for tables of expectations: "none" when absent. */
std::string shown (std::optional<double> v)
{
    // std::to_string writes six decimals, so expectations compared through this text ignore
    // smaller differences, and an absent value equals only another absent one.
    return v.has_value() ? std::to_string (*v) : "none";
}
} // namespace

TEST (TargetCatalogue, FortyEntriesInPickerOrderAndGroups)
{
    // The order is part of the expectation: index i here is compared with index i of targets().
    const std::pair<const char*, const char*> expected[] = {
        { "allStreaming", "main" }, { "lp", "main" }, { "cdDynamic", "main" }, { "cd", "main" }, { "bandcamp", "main" },
        { "club", "main" }, { "own", "main" }, { "maxClean", "max" }, { "maxDense", "max" }, { "maxExtreme", "max" },
        { "maxNuke", "max" }, { "curveClean", "max" }, { "curveDense", "max" }, { "curveExtreme", "max" },
        { "curveNuke", "max" }, { "curve4Clean", "max" }, { "curve4Dense", "max" }, { "curve4Extreme", "max" },
        { "td1008", "standard" }, { "ebu", "standard" }, { "atsc", "standard" }, { "arib", "standard" },
        { "op59", "standard" }, { "spotify", "streaming" }, { "spotifyLoud", "streaming" }, { "appleMusic", "streaming" },
        { "youtube", "streaming" }, { "youtubeMusic", "streaming" }, { "amazon", "streaming" }, { "tidal", "streaming" },
        { "deezer", "streaming" }, { "soundcloud", "streaming" }, { "distrokid", "aggregator" },
        { "cdbaby", "aggregator" }, { "tunecore", "aggregator" }, { "amuse", "aggregator" }, { "feiyr", "aggregator" },
        { "routenote", "aggregator" }, { "horusmusic", "aggregator" }, { "dittomusic", "aggregator" },
    };
    const auto& entries = catalogue().targets();
    // Has to be fatal, because the loop below uses the index of an entry to read this array.
    ASSERT_EQ (entries.size(), std::size (expected));
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].key, expected[i].first) << i;
        EXPECT_EQ (entries[i].group, expected[i].second) << entries[i].key;
        // Every entry is what entryFor gives for its key.
        const auto again = catalogue().entryFor (entries[i].key);
        ASSERT_TRUE (again.has_value()) << entries[i].key;
        EXPECT_EQ (again->group, entries[i].group);
        EXPECT_EQ (again->lufs, entries[i].lufs);
        EXPECT_EQ (again->dbtp, entries[i].dbtp);
    }
    // Compares addresses: allTargets hands out the shared catalogue's own list, not a copy.
    EXPECT_EQ (&allTargets(), &entries);
}

TEST (TargetCatalogue, EntriesOfAliasesAndFixedDeliveries)
{
    struct Case
    {
        const char* key;
        const char* name;
        const char* group;
        double lufs, dbtp;
        bool hasMode;
    };
    // A key and its displayed name can differ widely: curve4Dense is shown as "Dense", curveNuke
    // as "Nuke 2". hasMode is true for the max group's rows here and false for the others.
    const Case cases[] = {
        { "curve4Dense", "Dense", "max", -9.0, -1.0, true },
        { "own", "Own", "main", -14.0, -1.0, false },
        { "lp", "Vinyl (LP)", "main", -14.0, -3.0, false },
        { "cd", "CD", "main", -10.0, -0.5, false },
        { "club", "Club / DJ", "main", -8.0, -1.0, false },
        { "curveNuke", "Nuke 2", "max", -7.0, -1.0, true },
        { "maxClean", "Clean", "max", -13.0, -1.0, true },
        { "spotifyLoud", "Spotify Loud", "streaming", -11.0, -2.0, false },
        { "ebu", "EBU R128", "standard", -23.0, -1.0, false },
        { "cdDynamic", "CD Dynamic", "main", -12.0, -1.0, false },
        { "distrokid", "DistroKid", "aggregator", -14.0, -1.0, false },
    };
    for (const Case& c : cases)
    {
        const auto e = catalogue().entryFor (c.key);
        ASSERT_TRUE (e.has_value()) << c.key;
        EXPECT_EQ (e->key, c.key);
        EXPECT_EQ (e->name, c.name) << c.key;
        EXPECT_EQ (e->group, c.group) << c.key;
        EXPECT_EQ (e->lufs, c.lufs) << c.key;
        EXPECT_EQ (e->dbtp, c.dbtp) << c.key;
        EXPECT_EQ (e->hasMode, c.hasMode) << c.key;
    }
    // Two keys may lead to one configuration row. entryFor still answers with the key it was asked
    // for, so use that where the alias matters.
    EXPECT_EQ (catalogue().find ("curve4Dense"), catalogue().find ("maxExtreme"));
    EXPECT_EQ (catalogue().entryFor ("cdDynamic")->sampleRate, 44100);
    EXPECT_EQ (catalogue().entryFor ("cdDynamic")->bitDepth, 16);
    // Keys match by exact case, so "Spotify" is unknown. curve4Nuke has no entry either, although
    // three other curve4 keys do.
    for (const char* unknown : { "", "nothing", "Spotify", "curve4Nuke" })
    {
        EXPECT_FALSE (catalogue().entryFor (unknown).has_value()) << unknown;
        EXPECT_EQ (catalogue().find (unknown), nullptr) << unknown;
    }
}

TEST (TargetCatalogue, DamageLimits)
{
    struct Case
    {
        const char* key;
        std::optional<double> lufs;
        std::optional<double> limit;
    };
    // The limits fall by 0.125 for each LU below -7 and stop at 0.25: cd at -10 gives 1.0 - 3 *
    // 0.125 = 0.625, while lp at -14 would come to 0.125 and is raised to 0.25. A loudness passed
    // in replaces the entry's own for lp, own and spotify, but curve4Dense keeps 0.75 from its
    // fixed -9. A NaN loudness gives no limit.
    const Case cases[] = {
        { "cd", {}, 0.625 },          { "club", {}, 0.875 },         { "spotifyLoud", {}, 0.5 },
        { "lp", {}, 0.25 },           { "own", {}, 0.25 },           { "spotify", {}, 0.25 },
        { "ebu", {}, 0.25 },          { "curve4Clean", {}, 0.5 },    { "curve4Dense", {}, 0.75 },
        { "curve4Extreme", {}, 1.0 }, { "lp", -12.0, 0.375 },        { "own", -9.0, 0.75 },
        { "spotify", -7.0, 1.0 },     { "curve4Dense", -7.0, 0.75 }, { "maxNuke", {}, {} },
        { "curve4Nuke", {}, {} },     { "youtubeMusic", {}, {} },    { "maxClean", {}, {} },
        { "curveDense", {}, {} },     { "distrokid", {}, {} },       { "nothing", {}, {} },
        { "lp", std::numeric_limits<double>::quiet_NaN(), {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ (shown (catalogue().damageMax (c.key, c.lufs)), shown (c.limit)) << c.key << " " << shown (c.lufs);
}

TEST (TargetCatalogue, ModesLoudnessAndCeilings)
{
    // -1 stands for no mode. The max keys, youtubeMusic and unknown keys have none, whereas own
    // and lp share mode 14 with the streaming and standard rows tested here.
    const std::pair<const char*, int> modes[] = {
        { "spotify", 14 }, { "ebu", 14 },        { "curveNuke", 8 }, { "curveClean", 5 }, { "curve4Extreme", 15 },
        { "own", 14 },     { "lp", 14 },         { "maxClean", -1 }, { "youtubeMusic", -1 }, { "curve4Nuke", -1 },
        { "", -1 },
    };
    for (const auto& [key, mode] : modes)
        EXPECT_EQ (modeOfTarget (key).has_value() ? int (*modeOfTarget (key)) : -1, mode) << key;

    const auto cd = targetLoudnessAndCeiling ("cd", {}, {});
    ASSERT_TRUE (cd.has_value());
    EXPECT_EQ (cd->lufs, -10.0);
    EXPECT_EQ (cd->dbtp, -0.5);
    // An override replaces just its own level: loudness becomes -12 while the ceiling stays at the
    // entry's -2.
    const auto spotify = targetLoudnessAndCeiling ("spotifyLoud", -12.0, {});
    ASSERT_TRUE (spotify.has_value());
    EXPECT_EQ (spotify->lufs, -12.0);
    EXPECT_EQ (spotify->dbtp, -2.0);
    EXPECT_EQ (targetLoudnessAndCeiling ("own", {}, -2.0)->dbtp, -2.0);
    EXPECT_FALSE (targetLoudnessAndCeiling ("maxDense", {}, {}).has_value());
    // Passing both levels doesn't produce an answer for a key that has none.
    EXPECT_FALSE (targetLoudnessAndCeiling ("youtubeMusic", -10.0, -1.0).has_value());

    // The same three fixed values explain the limits of 0.5, 0.75 and 1.0 in the damage table.
    EXPECT_EQ (shown (catalogue().curve4Value ("curve4Clean")), shown (-11.0));
    EXPECT_EQ (shown (catalogue().curve4Value ("curve4Dense")), shown (-9.0));
    EXPECT_EQ (shown (catalogue().curve4Value ("curve4Extreme")), shown (-7.0));
    for (const char* key : { "curve4Nuke", "curveDense", "own", "maxExtreme" })
        EXPECT_FALSE (catalogue().curve4Value (key).has_value()) << key;
}

TEST (TargetCatalogue, TheMaxModeNote)
{
    // The note is compared word for word in English, so provider and language are set before the
    // first one is built.
    setTextProvider ({});
    ASSERT_TRUE (setMessageLanguage ("en"));
    const std::string maxClean = catalogue().maxModeNote ("maxClean");
    EXPECT_EQ (maxClean, "Not a number but a promise: as loud as the limiter budget and the damage check allow \xE2\x80\x94 about "
                             + minus + "13 LUFS on a wide mix");
    EXPECT_NE (catalogue().maxModeNote ("curveNuke").find (minus + "7 LUFS"), std::string::npos);
    // No note is an empty string, not an error, and being in the max group isn't enough:
    // curve4Dense has none.
    for (const char* key : { "curve4Dense", "curve4Nuke", "own", "lp", "spotify", "cdDynamic", "nothing" })
        EXPECT_EQ (catalogue().maxModeNote (key), "") << key;
}

TEST (TargetCatalogue, ExpectedPassesFollowTheRowsFamily)
{
    // load returns a value of its own, so the changes below don't touch the shared instance.
    config::Loaded loaded = config::load();
    auto& master = loaded.tuning.progress.master;
    // Five different numbers, so a result shows which field it was read from. They have to be
    // written before the move, since master refers into loaded.
    master.expectedPasses = 4;
    master.expectedPassesMaxClean = 11;
    master.expectedPassesMaxDense = 12;
    master.expectedPassesMaxExtreme = 13;
    master.expectedPassesMaxNuke = 14;
    const TargetCatalogue own (std::move (loaded));
    // The curve4 keys and the targets of mode 14 count like maxExtreme, which gives 13. cdDynamic,
    // youtubeMusic and an unknown key take the general 4.
    const std::pair<const char*, int> cases[] = {
        { "maxNuke", 14 },     { "maxClean", 11 },   { "curveDense", 12 }, { "curve4Clean", 13 },
        { "spotify", 13 },     { "own", 13 },        { "lp", 13 },         { "cdDynamic", 4 },
        { "youtubeMusic", 4 }, { "nothing", 4 },
    };
    for (const auto& [key, passes] : cases)
        EXPECT_EQ (own.expectedPasses (key), passes) << key;
}

TEST (TargetCatalogue, AConfigurationThatDidNotBindKeepsTheRowsThatBound)
{
    config::Loaded loaded = config::load();
    ASSERT_TRUE (loaded.bound());
    loaded.rows.erase (loaded.rows.begin());  // allStreaming
    // An added problem makes the configuration count as not bound. The catalogue built from it
    // must report no problems and still offer the 39 remaining rows, with lp now first.
    loaded.problems.push_back ({});
    const TargetCatalogue partial (std::move (loaded));
    EXPECT_TRUE (partial.configuration().problems.empty());
    EXPECT_EQ (partial.find ("allStreaming"), nullptr);
    EXPECT_EQ (partial.targets().size(), 39u);
    EXPECT_EQ (partial.targets().front().key, "lp");
}

TEST (TargetCatalogue, TheRequestsThatSelectATarget)
{
    struct Case
    {
        const char* key;
        TargetOverrides overrides;
        std::string target;
        int requests;
        int mode;                        // -1: none
        std::optional<double> lufs, dbtp; // in the overrides request
    };
    // The first request selects the row, which for an alias is another key: curveDense selects
    // maxDense. A second one follows only if there is a mode or an override to send, so plain
    // maxClean needs one request. For own and spotify it carries mode 14 and leaves the overrides
    // out, while curve4Extreme sends mode 15 together with its ceiling.
    const Case cases[] = {
        { "curveDense", {}, "maxDense", 2, 6, {}, {} },
        { "maxClean", {}, "maxClean", 1, -1, {}, {} },
        { "maxClean", { -12.0, {} }, "maxClean", 2, -1, -12.0, {} },
        { "own", { -12.0, -2.0 }, "maxExtreme", 2, 14, {}, {} },
        { "spotify", { -13.0, {} }, "spotify", 2, 14, {}, {} },
        { "curve4Extreme", { {}, -0.5 }, "maxExtreme", 2, 15, {}, -0.5 },
        { "cdDynamic", {}, "cdDynamic", 1, -1, {}, {} },
        { "cdDynamic", { {}, -2.0 }, "cdDynamic", 2, -1, {}, -2.0 },
    };
    for (const Case& c : cases)
    {
        // Starting at 7 shows that tags come from the caller's counter: two requests get 7 and 8,
        // and the counter is left at 9, the next free tag.
        std::uint64_t counter = 7;
        const auto requests = catalogue().jobRecords (c.key, c.overrides, counter);
        ASSERT_EQ (static_cast<int> (requests.size()), c.requests) << c.key;
        EXPECT_EQ (counter, 7u + requests.size());
        EXPECT_EQ (requests[0].kind, RequestKind::setTarget);
        EXPECT_EQ (requests[0].tag, 7u);
        EXPECT_EQ (requests[0].targetKey, c.target) << c.key;
        if (requests.size() < 2)
            continue;
        const SetLevelsPayload& l = requests[1].levels;
        EXPECT_EQ (requests[1].kind, RequestKind::setLevels);
        EXPECT_EQ (requests[1].tag, 8u);
        // A level or mode counts only if its set flag is nonzero, so the value is read behind the
        // flag.
        EXPECT_EQ (l.setMode != 0 ? int (l.loudnessMode) : -1, c.mode) << c.key;
        EXPECT_EQ (l.setLufs != 0 ? shown (l.lufs) : "none", shown (c.lufs)) << c.key;
        EXPECT_EQ (l.setDbtp != 0 ? shown (l.dbtp) : "none", shown (c.dbtp)) << c.key;
        EXPECT_EQ (l.clearLufs + l.clearDbtp + l.clearMode, 0);
    }

    // An unknown key is named as given; the session refuses it.
    std::uint64_t counter = 0;
    const std::string unknown = "nothing";
    EXPECT_EQ (catalogue().jobRecords (unknown, {}, counter)[0].targetKey, "nothing");
}

TEST (TargetCatalogue, PlanStartLevels)
{
    struct Case
    {
        const char* key;
        std::optional<double> lufs;
        double glue, saturation, limiter;
    };
    // Where the loudness decides, the shares run linearly from 0.02, 0 and 0.01 at -14 to 0.10,
    // 0.40 and 0.10 at -8, held at both ends and rounded to two decimals. cdDynamic at its own -12
    // is a third of the way: 0.02 + 0.08 / 3 gives 0.05, 0.40 / 3 gives 0.13, and 0.01 + 0.09 / 3
    // gives 0.04. maxDense and maxNuke have shares of their own, and an unknown key without a
    // loudness, like a NaN, gives zeros.
    const Case cases[] = {
        { "maxDense", {}, 0.05, 0.20, 0.05 },
        { "maxNuke", {}, 0.10, 0.60, 0.10 },
        { "lp", {}, 0.0, 0.0, 0.0 },
        { "curveDense", {}, 0.0, 0.0, 0.0 },
        { "spotify", {}, 0.0, 0.0, 0.0 },
        { "cdDynamic", {}, 0.05, 0.13, 0.04 },
        { "cdDynamic", -14.0, 0.02, 0.0, 0.01 },
        { "cdDynamic", -20.0, 0.02, 0.0, 0.01 },
        { "cdDynamic", -8.0, 0.10, 0.40, 0.10 },
        { "cdDynamic", 3.0, 0.10, 0.40, 0.10 },
        { "youtubeMusic", {}, 0.10, 0.40, 0.10 },
        { "bandcamp", {}, 0.07, 0.27, 0.07 },
        { "nothing", {}, 0.0, 0.0, 0.0 },
        { "nothing", -11.0, 0.06, 0.20, 0.06 },
        { "cdDynamic", std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 0.0 },
    };
    for (const Case& c : cases)
    {
        // The comparison allows a few units in the last place, so the rounding to two decimals has
        // to happen in targetLevelsForPlan itself.
        const PlanLevels l = targetLevelsForPlan (c.key, c.lufs);
        EXPECT_DOUBLE_EQ (l.glue, c.glue) << c.key << " " << shown (c.lufs);
        EXPECT_DOUBLE_EQ (l.saturation, c.saturation) << c.key << " " << shown (c.lufs);
        EXPECT_DOUBLE_EQ (l.limiter, c.limiter) << c.key << " " << shown (c.lufs);
    }
}

TEST (TargetCatalogue, PlanAndShapeRequests)
{
    std::uint64_t counter = 1;
    // A share of zero produces no request: with saturation at 0.0 the list holds glue and limiter,
    // in that order.
    const auto plan = planJobRecords ({ 0.05, 0.0, 0.04 }, counter);
    ASSERT_EQ (plan.size(), 2u);
    EXPECT_EQ (counter, 3u);
    EXPECT_EQ (plan[0].kind, RequestKind::setStage);
    EXPECT_EQ (plan[0].stage.stage, StageKind::glue);
    EXPECT_EQ (plan[0].tag, 1u);
    // The request marks one knob as present and leaves the other slots unmarked, so it speaks for
    // the glue share alone.
    for (int i = 0; i < stageKnobCapacity; ++i)
        EXPECT_EQ (plan[0].stage.knobs[i].present, i == knob::glueShare) << i;
    EXPECT_EQ (plan[0].stage.knobs[knob::glueShare].number, 0.05);
    EXPECT_EQ (plan[1].stage.stage, StageKind::limiter);
    EXPECT_EQ (plan[1].stage.knobs[knob::limiterCutShare].number, 0.04);
    // Tags count requests, not stages, so the skipped saturation leaves no gap.
    EXPECT_EQ (plan[1].tag, 2u);
    const auto all = planJobRecords ({ 0.1, 0.4, 0.1 }, counter);
    ASSERT_EQ (all.size(), 3u);
    EXPECT_EQ (all[1].stage.stage, StageKind::saturation);
    EXPECT_EQ (all[1].stage.knobs[knob::saturationShare].number, 0.4);
    EXPECT_TRUE (planJobRecords ({}, counter).empty());

    struct Case
    {
        const char* key;
        bool warm;
        int shape; // -1: no request
    };
    // warm matters for the curve4 keys, where it turns shape 2 into 7; own and lp stay at 2 even
    // when warm. curve4Nuke gets a shape although it has no entry. The max and curve keys send
    // nothing.
    const Case shapes[] = {
        { "curve4Dense", true, 7 }, { "curve4Nuke", true, 7 }, { "curve4Dense", false, 2 }, { "own", true, 2 },
        { "spotify", false, 2 },    { "lp", true, 2 },         { "maxDense", true, -1 },    { "curveDense", true, -1 },
    };
    for (const Case& c : shapes)
    {
        const auto r = saturationShapeRecords (c.key, c.warm, counter);
        // Compares emptiness with the expectation and is fatal, so r[0] below is read only from a
        // filled list.
        ASSERT_EQ (r.empty(), c.shape < 0) << c.key;
        if (r.empty())
            continue;
        EXPECT_EQ (r[0].stage.stage, StageKind::saturation);
        EXPECT_TRUE (r[0].stage.knobs[knob::saturationType].present);
        EXPECT_EQ (r[0].stage.knobs[knob::saturationType].integer, c.shape) << c.key;
    }
}

TEST (TargetCatalogue, PickerGroupRows)
{
    ASSERT_EQ (desktopPickerGroups.size(), 4u);
    EXPECT_EQ (desktopPickerGroups[0].titleKey, "groupForStreaming");
    EXPECT_EQ (desktopPickerGroups[0].keys.size(), 3u);
    EXPECT_TRUE (desktopPickerGroups[0].firstFlag);
    EXPECT_EQ (desktopPickerGroups[2].groupWord, "standard");
    // This group lists no keys and carries the word "standard" instead, the same word that five
    // catalogue entries have as their group.
    EXPECT_TRUE (desktopPickerGroups[2].keys.empty());
    // An empty title key is valid: the last group holds just the key own and has no title.
    EXPECT_EQ (desktopPickerGroups[3].titleKey, "");
    ASSERT_EQ (desktopPickerGroups[3].keys.size(), 1u);
    EXPECT_EQ (desktopPickerGroups[3].keys[0], "own");
    EXPECT_TRUE (desktopPickerGroups[3].secondFlag);
    EXPECT_EQ (editionOnePickerGroups.size(), 3u);
    EXPECT_EQ (editionOneFurtherPickerGroups[1].titleKey, "groupServices");
    EXPECT_EQ (editionOneFurtherPickerGroups[1].keys.size(), 9u);
    // Every key a picker lists has an entry.
    for (const auto* groups : { &desktopPickerGroups })
        for (const PickerGroup& g : *groups)
            for (std::string_view key : g.keys)
                EXPECT_TRUE (catalogue().entryFor (key).has_value()) << key;
}

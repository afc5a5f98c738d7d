/*
 * Builds batch results by hand and checks the JSON that masterJson makes of them, so no audio is
 * read and no master is made. A shared helper gives a complete written master, and each test
 * changes just the fields it is about before converting it. Whole objects are compared as one
 * serialised line, which fixes key order and number format as well as values. Other tests look up
 * single keys, because a key that is absent and a key that holds null mean different things here.
 * The last test holds the published schemas to the same key order.
 */
#include "core/messages/HelpNote.h"
#include "mcp/JsonLine.h"
#include "mcp/MasterObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamblet;
using namespace tamblet::mcp;

namespace
{
// JSON has no spelling for NaN, so a reading set to this must come out as null or lose its key.
// The tests look for that null instead of comparing values, since NaN is not equal even to itself.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Without an odg the score stays unset, which gives a result that has words but no number to
// derive from them.
brimvale::DamageResult grade (std::uint8_t value, std::optional<double> odg, std::string words = "Perceptible, not annoying")
{
    brimvale::DamageResult damage;
    damage.grade = value;
    damage.gradeWords = std::move (words);
    if (odg.has_value())
        damage.score = brimvale::DamageScore { *odg, std::nullopt };
    return damage;
}

/** A written Dense master of mix.wav with every reading and two notes. */
cli::BatchResult written()
{
    // The target is set in its internal spelling, curve4Dense, while the expected JSON has
    // "dense", so the conversion of the key is covered as well.
    cli::BatchResult result;
    result.source = "/music/mix.wav";
    result.target = "curve4Dense";
    result.name = "Dense";
    result.file = "/music/mix (Dense).wav";
    result.format = "WAV 24-bit, 48000 Hz";
    brimvale::MasterResult master;
    master.targetLufs = -9.0;
    master.ceilingDbtp = -1.0;
    // The fields hold two decimals while the reading's text below says -9.0 LUFS. Finding -9.04 in
    // the JSON therefore shows that the number comes from the field and not from the text.
    master.integratedLufs = -9.04;
    master.truePeakDbtp = -1.02;
    master.lraLu = 4.5;
    master.plrDb = 8.02;
    master.gainAppliedDb = 11.25;
    master.devicesUsed = 3;
    master.devicesOffered = 9;
    // The empty line inside the first text is where it is cut, giving two entries under "said".
    // The Devices reading supplies "3 of 9" for "devices", and its own text, "Glue; Limiter", is
    // not among the notes.
    master.readings = { { "Integrated", "-9.0 LUFS", "As loud as the mode allows.\n\nThe limiter held it.", 0 },
                        { "Devices", "3 of 9", "Glue; Limiter", 3 } };
    result.master = master;
    return result;
}
} // namespace

TEST (MasterObject, AWrittenMasterHasItsReadingsInOrder)
{
    cli::BatchResult result = written();
    result.note = "loudness auto, the LUFS asked is not applied";
    // The comparison is exact: -9.0 must keep its decimal, and "damage" and "damageNumber" must be
    // present as null although no damage was measured.
    EXPECT_EQ (jsonLine (masterJson (result)),
               R"({"source":"/music/mix.wav","target":"dense","name":"Dense","file":"/music/mix (Dense).wav",)"
               R"("note":"loudness auto, the LUFS asked is not applied","format":"WAV 24-bit, 48000 Hz",)"
               R"("lufs":-9.04,"truePeakDbtp":-1.02,"lraLu":4.5,"plrDb":8.02,"gainDb":11.25,"targetLufs":-9.0,)"
               R"("ceilingDbtp":-1.0,"devicesUsed":3,"devicesOffered":9,"devices":"3 of 9",)"
               R"("said":["As loud as the mode allows.","The limiter held it."],"damage":null,"damageNumber":null})");
}

TEST (MasterObject, ReadingsThatAreNotFiniteAreNull)
{
    cli::BatchResult result = written();
    result.master->lraLu = notANumber;
    result.master->plrDb = std::numeric_limits<double>::infinity();
    // With the readings gone there is no Devices text to show, so "devices" falls back to a dash
    // and "said" becomes an empty array.
    result.master->readings.clear();
    result.master->targetLufs = notANumber;
    const Json master = masterJson (result);
    // A target that is not finite loses its key altogether, while a measured reading that is not
    // finite keeps its key and holds null. The ceiling is still finite, so its key stays.
    EXPECT_FALSE (master.has ("targetLufs"));
    EXPECT_TRUE (master.has ("ceilingDbtp"));
    EXPECT_TRUE (master["lraLu"].isNull());
    EXPECT_TRUE (master["plrDb"].isNull());
    EXPECT_TRUE (master["lufs"].isNumber());
    EXPECT_EQ (master["devices"].asString(), "\u2014");
    EXPECT_EQ (master["said"].size(), 0u);
}

TEST (MasterObject, TheDamageNumberIsMinusTheOdgWithinZeroToFour)
{
    // The expectations are Json values, so that a row can ask for text, a number or null and be
    // compared in the same way.
    struct Case { std::optional<brimvale::DamageResult> damage; Json words; Json number; };
    // The number is the odg with its sign turned, held within 0 to 4: -1.25 gives 1.25, -5.2 would
    // give 5.2 and stops at 4.0, and 0.3 would give -0.3 and is raised to 0.0. A missing or NaN
    // score leaves the words and makes just the number null. Grade 0 makes both null even though a
    // score of -2.0 is there.
    const Case cases[] = {
        { grade (1, -5.2, "Very annoying"), "Very annoying", 4.0 },
        { grade (4, -1.25), "Perceptible, not annoying", 1.25 },
        { grade (5, 0.3, "Imperceptible"), "Imperceptible", 0.0 },
        { grade (3, notANumber, "Slightly annoying"), "Slightly annoying", nullptr },
        { grade (2, std::nullopt, "Annoying"), "Annoying", nullptr },
        { grade (0, -2.0, ""), nullptr, nullptr },
        { std::nullopt, nullptr, nullptr },
    };
    for (const Case& c : cases)
    {
        cli::BatchResult result = written();
        result.damage = c.damage;
        const Json master = masterJson (result);
        EXPECT_EQ (master["damage"], c.words) << jsonLine (master);
        EXPECT_EQ (master["damageNumber"], c.number) << jsonLine (master);
    }
}

TEST (MasterObject, AMasterNotWrittenSaysWhy)
{
    // No master is set, so the object ends after "problem": "file" is null and the reading and
    // damage keys are absent, not null. The clipRefused flag gets no key of its own.
    cli::BatchResult result;
    result.source = "/music/loud.wav";
    result.target = "spotify";
    result.name = "Spotify";
    result.failure = "the source clips; louder would make its clipped peaks louder";
    result.clipRefused = true;
    EXPECT_EQ (jsonLine (masterJson (result)),
               R"({"source":"/music/loud.wav","target":"spotify","name":"Spotify","file":null,)"
               R"("problem":"the source clips; louder would make its clipped peaks louder"})");
}

TEST (MasterObject, ThePreciseObjectTellsTheCarefulMastersOutcome)
{
    struct Case { std::uint8_t outcome; const char* key; const char* words; };
    const Case cases[] = {
        { brimvale::FitResult::steppedBack, "stepped back", "Stepped back to a more careful master, before the steep break in damage per LU" },
        { brimvale::FitResult::keptStart, "kept", "This master is already as gentle as it needs to be" },
        { brimvale::FitResult::otherEnd, "none", "No more careful master was found" },
    };
    for (const Case& c : cases)
    {
        cli::BatchResult result = written();
        // Only the outcome is filled in, so this covers the smallest object: "file" is present as
        // null, while loudness, damage and problem have no key.
        cli::PreciseResult precise;
        precise.outcome = c.outcome;
        result.precise = precise;
        const Json object = masterJson (result)["precise"];
        EXPECT_EQ (object["outcome"].asString(), c.key);
        EXPECT_EQ (object["words"].asString(), c.words);
        EXPECT_TRUE (object["file"].isNull());
        EXPECT_FALSE (object.has ("lufs"));
        EXPECT_FALSE (object.has ("damage"));
        EXPECT_FALSE (object.has ("problem"));
    }

    cli::BatchResult result = written();
    cli::PreciseResult precise;
    precise.outcome = brimvale::FitResult::steppedBack;
    precise.file = "/music/mix (Dense, precise).wav";
    precise.failure = "";
    brimvale::MasterResult careful;
    careful.integratedLufs = -10.5;
    // A careful master with one unreadable value still reports the other: "lufs" is -10.5 and
    // "truePeakDbtp" is null.
    careful.truePeakDbtp = notANumber;
    precise.master = careful;
    precise.damage = grade (4, -0.5);
    // The values follow the order of the JSON keys: drive, loudness, damage, price, threshold,
    // passed, made. The NaN price and threshold of the second step must become null.
    precise.steps = { { 2.0, -9.0, 1.5, 0.8, 0.5, false, 0 }, { 1.0, -10.5, 0.5, notANumber, notANumber, true, 2 } };
    // The index counts from zero, so 1 marks the second step, and "kept" is true there and false
    // on the first.
    precise.chosen = 1;
    result.precise = precise;
    EXPECT_EQ (jsonLine (masterJson (result)["precise"]),
               R"({"outcome":"stepped back","words":"Stepped back to a more careful master, before the steep break in )"
               R"(damage per LU","file":"/music/mix (Dense, precise).wav","lufs":-10.5,"truePeakDbtp":null,)"
               R"("damage":"Perceptible, not annoying","damageNumber":0.5,"steps":[)"
               R"({"driveDb":2.0,"lufs":-9.0,"damage":1.5,"priceLu":0.8,"thresholdLu":0.5,"passed":false,"made":0,"kept":false},)"
               R"({"driveDb":1.0,"lufs":-10.5,"damage":0.5,"priceLu":null,"thresholdLu":null,"passed":true,"made":2,"kept":true}]})");
}

TEST (MasterObject, SchemasListTheKeysInOrder)
{
    const Json schema = masterSchema();
    std::string keys;
    for (const auto& [name, property] : schema["properties"].members())
        keys += name + " ";
    // The walk follows the order in which the properties were added, and each name is followed by
    // a blank, hence the blank at the end. A key added to the schema has to be added here in its
    // place.
    EXPECT_EQ (keys, "source target name file problem note sourceDamaged format lufs truePeakDbtp lraLu plrDb gainDb targetLufs "
                     "ceilingDbtp devicesUsed devicesOffered devices said damage damageNumber precise ");
    // Only the four keys that a failed master has too are required. Requiring a reading such as
    // "lufs" would make the object of a master not written break its own schema.
    EXPECT_EQ (jsonLine (masterSchema()["required"]), R"(["source","target","name","file"])");
    EXPECT_EQ (jsonLine (preciseSchema()["required"]), R"(["outcome","words","file","steps"])");
}

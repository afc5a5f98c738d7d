/*
 * Checks the FNV-1a hash and the resolution key built from the tuning and the stage layers. One
 * half compares the hash with known vectors and its one-step shortcut with the bytewise path; the
 * other changes one input at a time and tests whether the key moves or stays.
 */
#include "core/chain/SettingsFingerprint.h"

#include "core/chain/StageRequests.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
std::uint64_t fnvOf (std::string_view text)
{
    Fnv1a h;
    for (const char c : text)
        h.byte (static_cast<std::uint8_t> (c));
    return h.h;
}

std::uint64_t keyOf (const SessionTuning& t, const StageLayers& stages)
{
    // Both source facts are fixed, so two keys can differ only through the tuning or the stages.
    ResolutionFacts facts;
    facts.sourceKey = 0x1234;
    facts.analysisKey = 0x5678;
    return resolutionKeyOf (facts, t, stages);
}
} // namespace

TEST (SettingsFingerprint, PublishedFnvVectors)
{
    EXPECT_EQ (fnvOf (""), 0xcbf29ce484222325ull);
    EXPECT_EQ (fnvOf ("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ (fnvOf ("foobar"), 0x85944171f73967e8ull);
}

TEST (SettingsFingerprint, WordStepIsThePrimeToTheEighth)
{
    // Unsigned multiplication wraps modulo 2^64, just as the hash itself does.
    std::uint64_t p8 = 1;
    for (int i = 0; i < 8; ++i)
        p8 *= 0x100000001b3ull;
    EXPECT_EQ (p8, fnvPrimeToTheEighth);
    EXPECT_EQ (fnvPrimeToTheEighth, 0x1efac7090aef4a21ull);

    // A word below 256 is one value byte followed by seven zero bytes. XOR with zero does nothing,
    // so just the eight multiplications remain, which the shortcut does at once.
    for (const std::uint8_t v : { 0, 1, 7, 255 })
    {
        Fnv1a bytewise;
        bytewise.word (v);
        Fnv1a shortcut;
        hashSmallValue (shortcut, v);
        EXPECT_EQ (shortcut.h, bytewise.h) << int (v);
    }
}

TEST (SettingsFingerprint, HandValuesAndTheirFlagsChangeTheKey)
{
    SourceItems source;
    source.loudness (-14.0, -1.0);
    SessionTuning t = tuningForSettings (*engineTuning(), {});
    source.attach (t);

    StageLayers stages;
    stages.glue.machine.mix = 0.6;
    const std::uint64_t before = keyOf (t, stages);

    // Clearing a hand value that is absent changes nothing.
    StageClearRequest clear;
    clear.stage = StageKind::glue;
    // Flag 2 is glue's mix, the knob that gets the hand value 0.6 below.
    clear.flags[2] = true;
    clearStageSetting (clear, stages);
    EXPECT_EQ (keyOf (t, stages), before);

    // A hand value equal to the machine's still counts: it is folded with its flag.
    applyStageSetting (StageSettingRequest { StageKind::glue }.withNumber (2, 0.6), stages);
    const std::uint64_t withHand = keyOf (t, stages);
    EXPECT_NE (withHand, before);

    // The key has to return exactly, so a cleared value may leave no trace in it.
    clearStageSetting (clear, stages);
    EXPECT_EQ (keyOf (t, stages), before);

    // -0 and +0 machine values are different bits.
    StageLayers negativeZero;
    // Repeats the mix so that tilt's zero is the only difference from `before`.
    negativeZero.glue.machine.mix = 0.6;
    negativeZero.tilt.machine.db = -0.0;
    EXPECT_NE (keyOf (t, negativeZero), before);
}

TEST (SettingsFingerprint, SessionFactsTakePart)
{
    SourceItems source;
    source.loudness (-14.0, -1.0);
    SessionTuning t = tuningForSettings (*engineTuning(), {});
    const StageLayers stages;
    const std::uint64_t empty = keyOf (t, stages);
    source.attach (t);
    const std::uint64_t loaded = keyOf (t, stages);
    EXPECT_NE (loaded, empty);

    source.items[3].state = ItemState::done; // an analysis ending changes the key
    EXPECT_NE (keyOf (t, stages), loaded);
    // Put back so that the next comparisons again differ from `loaded` in one thing; the tuning
    // sees the change through its pointer.
    source.items[3].state = ItemState::pending;

    t.lufsOverride = { -10.0, true };
    EXPECT_NE (keyOf (t, stages), loaded);
    t.lufsOverride = {};
    t.modeOverride = { 3, true }; // the mode override and bit depth do not take part
    t.bitDepth = 16;
    EXPECT_EQ (keyOf (t, stages), loaded);
    t.excursionsValid = 1;
    EXPECT_NE (keyOf (t, stages), loaded);
}

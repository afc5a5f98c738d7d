/*
 * Checks whether dither runs and which noise shaping goes with it. decideDither combines the
 * target's bit depth, the mask of offered stages, the machine's switch and the hand tick, and also
 * reports when a tick switched dither off or had no effect. ditherShapingFor is the part that
 * picks the shaping from a name and a depth, tested by itself with free values.
 */
#include "core/chain/DitherDecision.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;
using Shaping = vantrel::session::config::DitherShaping;

TEST (DitherDecision, BitDepthMaskAndTicks)
{
    struct Case
    {
        std::string_view what, target;
        std::uint8_t machineOn;
        int hand;                 // -1 absent
        std::uint32_t mask;
        bool applies, on, offByHand, withoutEffect;
        Shaping shaping;
    };
    // Applying depends on the target and the mask, where 0x1bf clears bit 6. A tick can then
    // switch dither on or off, but it cannot make it apply. The shaping follows the bit depth
    // alone: it stays weighted when dither is off or not offered, and is none at 24 bits.
    const Case cases[] = {
        { "16 bits dither, weighted", "cd", 1, -1, 0x1ff, true, true, false, false, Shaping::weighted },
        { "switched off by hand", "cd", 1, 0, 0x1ff, true, false, true, false, Shaping::weighted },
        { "switched on by hand", "cd", 0, 1, 0x1ff, true, true, false, false, Shaping::weighted },
        { "not offered", "cd", 1, -1, 0x1bf, false, false, false, false, Shaping::weighted },
        { "24 bits: no dither, no shaping", "allStreaming", 0, -1, 0x1ff, false, false, false, false, Shaping::none },
        { "a hand tick on 24 bits has no effect", "allStreaming", 0, 1, 0x1ff, false, false, false, true, Shaping::none },
    };
    for (const Case& c : cases)
    {
        SourceItems source;
        SessionSettings settings;
        settings.targetIndex = *engineTuning()->targetIndexOf (c.target);
        SessionTuning t = tuningForSettings (*engineTuning(), settings);
        t.stageMask = c.mask;
        source.attach (t);
        StageLayers stages;
        stages.dither.machine.on = c.machineOn;
        // Without this the hand layer stays absent and the machine's switch decides.
        if (c.hand >= 0)
            stages.dither.hand.on = { static_cast<std::uint8_t> (c.hand), true };

        const DitherDecision d = decideDither (t, stages);
        // The bit depth comes from the target, so it is reported even when dither is off.
        EXPECT_EQ (d.bitDepth, c.target == "cd" ? 16 : 24) << c.what;
        EXPECT_EQ (d.applies, c.applies) << c.what;
        EXPECT_EQ (d.on, c.on) << c.what;
        EXPECT_EQ (d.offByHand, c.offByHand) << c.what;
        EXPECT_EQ (d.handWithoutEffect, c.withoutEffect) << c.what;
        EXPECT_EQ (d.shaping, c.shaping) << c.what;
    }
}

TEST (DitherDecision, ShapingByNameAndDepth)
{
    struct Case
    {
        std::string_view name;
        std::int32_t upToBits, bits;
        Shaping shaping;
    };
    // The depth limit comes first and includes its own value: 16 bits pass a limit of 16, while 17
    // gets no shaping whatever the name. Names are matched with their exact case, and one that is
    // neither weighted nor none gives psycho, as the capital W shows.
    const Case cases[] = {
        { "weighted", 16, 16, Shaping::weighted },
        { "psycho", 16, 16, Shaping::psycho },
        { "Weighted", 16, 16, Shaping::psycho },
        { "", 16, 8, Shaping::psycho },
        { "none", 16, 16, Shaping::none },
        { "weighted", 16, 24, Shaping::none },
        { "psycho", 16, 17, Shaping::none },
    };
    for (const Case& c : cases)
        EXPECT_EQ (ditherShapingFor (c.name, c.upToBits, c.bits), c.shaping) << c.name << " at " << c.bits;
}

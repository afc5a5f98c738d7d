/*
 * Renders audio blocks through one crossfade rig while switching between its two decks, and sums
 * the allocations counted around the render calls, which must come to zero.
 */
#include "tests/audio/DeckRig.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

TEST (CrossfadeAllocation, RenderingAllocatesNothing)
{
    decksupport::DeckRig rig (48000.0, 512);
    juce::AudioBuffer<float> out (2, 512);
    const juce::AudioSourceChannelInfo info (&out, 0, 512);
    long allocations = 0;
    // A steady block, a fade, a fade turned round, a jump and a switch that keeps the position.
    for (int step = 0; step < 5; ++step)
    {
        if (step == 1)
            rig.crossfade.select (1, true, false);
        if (step == 2)
            rig.crossfade.select (0, true, false);
        if (step == 3)
            rig.crossfade.select (1, false, false);
        if (step == 4)
            rig.crossfade.select (0, true, true);
        // Four blocks of 512 frames at 48 kHz give each step about 43 ms of output, and the next
        // select acts on the state these leave.
        for (int b = 0; b < 4; ++b)
        {
            rig.decks[0].waitReady (10000);
            rig.decks[1].waitReady (10000);
            // Created after the select and both waits, so that only the render call is measured.
            allocationcounter::CountAllocations count;
            rig.crossfade.getNextAudioBlock (info);
            allocations += count.count();
        }
    }
    EXPECT_EQ (allocations, 0);
}

#pragma once

#include "TestSignals.h"

#include "tests/support/PartialsSong.h"

namespace clitests
{
/** A stereo song: a few partials (110 Hz to 3.15 kHz) under a slow swell, at about -24 LUFS, so a
    first master is gentle enough for its damage limit. */
inline testsignals::Channels partialsSong (double rate, double seconds)
{
    return partialssong::partialsSong (rate, seconds, 0.02);
}
} // namespace clitests

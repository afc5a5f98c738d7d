#pragma once

#include "bench/PinkNoise.h"

#include <cstdint>

namespace brimvale::bench
{
/** A music-like stereo signal to master: 120 beats a minute of kick, snare and hi-hat, a bass
    line and a four-chord pad of detuned saws, in sections that change density and level (a quiet
    intro, verses, louder choruses, a sparse bridge and outro, then round again). Only plain
    arithmetic and the core's portable functions make it, so the same seed and rate give the same
    samples on every machine. */
class SongSynth
{
public:
    /** A song from its first sample; the seed picks the drums' noise. */
    SongSynth (std::uint64_t seed, std::uint32_t sampleRate);

    /** The next frame, unscaled (its peaks lie somewhere near 1): the caller sets the level. */
    void next (double& left, double& right) noexcept;

private:
    /** A decaying envelope restarted by each note: a short linear rise from where the last
        note had fallen to (so a restart does not click), then a fall of a fixed factor a sample. */
    struct Envelope
    {
        double from = 0.0, rise = 1.0, riseStep = 1.0, level = 0.0, fall = 1.0;
        void start (double riseSeconds, double halfLifeSeconds, double rate) noexcept;
        double next() noexcept;
    };

    /** A saw with polynomial band-limiting at its jump, so its partials fold back little. */
    struct Saw
    {
        double phase = 0.0, step = 0.0;
        double next() noexcept;
    };

    void startEighth (std::int64_t eighth) noexcept;

    double rate;
    std::int64_t frame = 0, eighth = -1;
    PinkNoise noise;
    double level = 0.0, targetLevel = 0.0, levelSmoothing = 0.0;

    Envelope kick, snare, hat, bass, pad;
    double kickPhase = 0.0, kickSweep = 0.0, kickSweepFall = 1.0, snarePhase = 0.0;
    double bassPhase = 0.0, bassStep = 0.0;
    double previousWhite = 0.0;

    static constexpr int padNotes = 3;
    Saw padLow[padNotes], padHigh[padNotes];
    double padToneLeft = 0.0, padToneRight = 0.0, padSmoothing = 0.0;
};
} // namespace brimvale::bench

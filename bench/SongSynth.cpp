#include "bench/SongSynth.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <iterator>

namespace brimvale::bench
{
namespace
{
using vantrel::session::portableExp2;
using vantrel::session::portableSin;

constexpr double twoPi = 6.283185307179586;
constexpr double log2e = 1.4426950408889634;

// 120 beats a minute: four eighth notes a second, eight to a bar.
constexpr double eighthsPerSecond = 4.0;
constexpr int eighthsPerBar = 8;

// What plays in a section, and how loud the whole mix is there.
struct Section
{
    int bars;
    double level;
    bool kick, snare, hats, bass;
};

// A 104-bar form (208 s) that starts over when the song is longer: the choruses carry every
// voice at full level, so the loudness swings by sections as a song's does.
constexpr Section form[] = {
    { 8, 0.30, false, false, true, false },  // intro: pad and hats
    { 16, 0.55, true, false, true, true },   // verse
    { 16, 1.00, true, true, true, true },    // chorus
    { 16, 0.55, true, false, true, true },   // verse
    { 16, 1.00, true, true, true, true },    // chorus
    { 8, 0.40, false, false, false, true },  // bridge: pad and bass
    { 16, 1.00, true, true, true, true },    // chorus
    { 8, 0.30, false, false, false, false }, // outro: the pad alone
};

// A minor, F, C and G, a bar each, as MIDI notes close together, and the bass's roots under them.
constexpr int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 60, 64 }, { 55, 59, 62 } };
constexpr int roots[4] = { 33, 29, 36, 31 };

// The pad's two saws a note sit this far either side of it, which makes it wide and slow-beating.
constexpr double detune = 0.0035;

double hertzOf (int note) noexcept
{
    return 440.0 * portableExp2 ((note - 69) / 12.0);
}

// The factor a one-pole smoother moves by each sample for a corner (or rate) of `hertz`.
double smoothingOf (double hertz, double rate) noexcept
{
    return 1.0 - portableExp2 (-twoPi * hertz / rate * log2e);
}

const Section& sectionOf (std::int64_t bar) noexcept
{
    int formBars = 0;
    for (const auto& s : form)
        formBars += s.bars;
    auto at = static_cast<int> (bar % formBars);
    for (const auto& s : form)
    {
        if (at < s.bars)
            return s;
        at -= s.bars;
    }
    return form[0];
}
} // namespace

void SongSynth::Envelope::start (double riseSeconds, double halfLifeSeconds, double rate) noexcept
{
    from = (from + (1.0 - from) * rise) * level;
    rise = 0.0;
    riseStep = 1.0 / (riseSeconds * rate);
    level = 1.0;
    fall = portableExp2 (-1.0 / (halfLifeSeconds * rate));
}

double SongSynth::Envelope::next() noexcept
{
    rise = std::min (1.0, rise + riseStep);
    const double out = (from + (1.0 - from) * rise) * level;
    level *= fall;
    return out;
}

double SongSynth::Saw::next() noexcept
{
    double value = 2.0 * phase - 1.0;
    if (phase < step)
    {
        const double x = phase / step;
        value -= x + x - x * x - 1.0;
    }
    else if (phase > 1.0 - step)
    {
        const double x = (phase - 1.0) / step;
        value -= x * x + x + x + 1.0;
    }
    phase += step;
    if (phase >= 1.0)
        phase -= 1.0;
    return value;
}

SongSynth::SongSynth (std::uint64_t seed, std::uint32_t sampleRate)
    : rate (sampleRate), noise (seed, 1.0)
{
    levelSmoothing = smoothingOf (4.0, rate);
    padSmoothing = smoothingOf (1800.0, rate);
    kickSweepFall = portableExp2 (-1.0 / (0.025 * rate));
}

void SongSynth::startEighth (std::int64_t index) noexcept
{
    const auto bar = index / eighthsPerBar;
    const auto at = static_cast<int> (index % eighthsPerBar);
    const auto& section = sectionOf (bar);
    const auto chord = static_cast<int> (bar % 4);
    targetLevel = section.level;

    if (at == 0)
    {
        for (int n = 0; n < padNotes; ++n)
        {
            const double step = hertzOf (chords[chord][n]) / rate;
            padLow[n].step = step * (1.0 - detune);
            padHigh[n].step = step * (1.0 + detune);
        }
        pad.start (0.02, 1.2, rate);
    }
    if (section.kick && at % 2 == 0)
    {
        kick.start (0.001, 0.09, rate);
        kickPhase = 0.0;
        kickSweep = 1.0;
    }
    if (section.snare && (at == 2 || at == 6))
    {
        snare.start (0.001, 0.045, rate);
        snarePhase = 0.0;
    }
    if (section.hats)
        hat.start (0.0005, at % 2 == 1 ? 0.02 : 0.012, rate);
    if (section.bass)
    {
        // The last eighth of each half bar jumps an octave, which keeps the line moving.
        bassStep = hertzOf (roots[chord] + (at % 4 == 3 ? 12 : 0)) / rate;
        bass.start (0.005, 0.14, rate);
    }
}

void SongSynth::next (double& left, double& right) noexcept
{
    const auto index = static_cast<std::int64_t> (static_cast<double> (frame) * eighthsPerSecond / rate);
    if (index != eighth)
        startEighth (eighth = index);
    ++frame;
    level += (targetLevel - level) * levelSmoothing;

    const double kickHertz = 48.0 + 120.0 * kickSweep;
    kickSweep *= kickSweepFall;
    kickPhase += kickHertz / rate;
    kickPhase -= kickPhase >= 1.0 ? 1.0 : 0.0;
    const double kickOut = 0.9 * portableSin (twoPi * kickPhase) * kick.next();

    const double white = noise.white();
    snarePhase += 190.0 / rate;
    snarePhase -= snarePhase >= 1.0 ? 1.0 : 0.0;
    const double snareOut = (0.35 * white + 0.25 * portableSin (twoPi * snarePhase)) * snare.next();
    // A first difference of the white noise: its energy sits high, as a hi-hat's does.
    const double hatOut = 0.12 * (white - previousWhite) * hat.next();
    previousWhite = white;

    bassPhase += bassStep;
    bassPhase -= bassPhase >= 1.0 ? 1.0 : 0.0;
    const double bassOut = 0.4 * (portableSin (twoPi * bassPhase) + 0.3 * portableSin (2.0 * twoPi * bassPhase)) * bass.next();

    double low = 0.0, high = 0.0;
    for (int n = 0; n < padNotes; ++n)
    {
        low += padLow[n].next();
        high += padHigh[n].next();
    }
    const double padLevel = 0.1 * pad.next();
    padToneLeft += ((0.65 * low + 0.35 * high) * padLevel - padToneLeft) * padSmoothing;
    padToneRight += ((0.35 * low + 0.65 * high) * padLevel - padToneRight) * padSmoothing;

    const double centre = kickOut + snareOut + bassOut;
    left = level * (centre + 0.8 * hatOut + padToneLeft);
    right = level * (centre + 1.2 * hatOut + padToneRight);
}
} // namespace brimvale::bench

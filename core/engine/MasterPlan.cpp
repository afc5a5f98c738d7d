/*
 * Reduces a chain's settings to one 64-bit key and resets a plan to its defaults. The fingerprint
 * hands the settings one by one to a folder that holds the running hash and gives each type a
 * fixed byte width, so struct padding and memory layout do not reach the key. Order counts:
 * moving, adding or dropping a folded value changes the keys of existing chains. A setting the
 * walk does not fold cannot tell two chains apart.
 */
#include "core/engine/MasterPlan.h"

#include "core/numeric/Fnv1a.h"

#include <cstring>

namespace vantrel::session
{
namespace
{
/** Folds a chain's values in fingerprint order. NaNs made by arithmetic differ in sign and
    payload from a written one, so every NaN is folded as the one positive quiet NaN: an unset
    value keys alike on every machine. */
struct ChainFolder
{
    Fnv1a hash;

    // Any nonzero value folds as 1, so a flag stored as 1 and one stored as 255 give the same key.
    void flag (std::uint8_t v) noexcept { hash.byte (v != 0 ? 1 : 0); }
    void flag (bool v) noexcept { hash.byte (v ? 1 : 0); }
    void u32 (std::uint32_t v) noexcept { hash.bytes (v, 4); }
    void i32 (std::int32_t v) noexcept { hash.bytes (static_cast<std::uint32_t> (v), 4); }
    void u64 (std::uint64_t v) noexcept { hash.bytes (v, 8); }

    void f64 (double v) noexcept
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &v, sizeof bits);
        constexpr std::uint64_t exponent = 0x7ff0000000000000ull;
        // All exponent bits set with a nonzero fraction is a NaN; the mask leaves the sign out of
        // the test. An infinity has a zero fraction and keeps its own bits and sign. So do 0.0 and
        // -0.0, which key differently although they compare equal.
        if ((bits & exponent) == exponent && (bits & ~(exponent | (1ull << 63))) != 0)
            bits = 0x7ff8000000000000ull;
        hash.bytes (bits, 8);
    }

    void f32 (float v) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &v, sizeof bits);
        constexpr std::uint32_t exponent = 0x7f800000u;
        // The same test in single precision: 0xffc00001 becomes 0x7fc00000, while 0xff800000,
        // negative infinity, stays as it is.
        if ((bits & exponent) == exponent && (bits & 0x007fffffu) != 0)
            bits = 0x7fc00000u;
        hash.bytes (bits, 4);
    }

    void band (const BandSettings& b) noexcept
    {
        flag (b.on);
        i32 (b.type);
        flag (b.svfOnly);
        flag (b.suspended);
        flag (b.dynamic);
        f64 (b.depthDb);
        f64 (b.thresholdDb);
        flag (b.autoThreshold);
        f64 (b.attack);
        f64 (b.release);
        // A slot that is off is folded in full too, so editing it still changes the key.
        for (const BandSlot& s : b.slots)
        {
            flag (s.on);
            f64 (s.hz);
            f64 (s.q);
            f64 (s.gainDb);
            i32 (s.slope);
            flag (s.off);
        }
    }
};
} // namespace

std::uint64_t MasterPlan::fingerprint (const ChainSettings& chain) noexcept
{
    const ChainLayout& l = chain.layout;
    const StageSettings& s = chain.stages;
    ChainFolder f;

    f.u32 (chain.settingsOrigin);
    f.u32 (chain.sampleRate);
    f.hash.byte (chain.bitDepth);
    f.i32 (l.block);

    for (std::uint8_t on : { l.bands, l.monoBassA, l.monoBassB, l.glue, l.saturation, l.limiter, l.dither })
        f.flag (on);

    f.f64 (l.glueLookaheadMs);
    f.f64 (l.limiterLookaheadMs);
    f.i32 (l.oversamplingFactor);
    f.i32 (l.tapsPerPhase);
    f.f64 (l.hpfHz);
    f.f64 (s.inputGainDb);
    f.f64 (s.secondGainDb);

    for (const BandSettings& b : s.bands)
        f.band (b);

    f.flag (s.monoBass.on);
    f.f32 (s.monoBass.hz);
    f.f32 (s.monoBass.width);
    f.flag (s.monoBass.shelfOn);
    f.f32 (s.monoBass.shelfHz);
    f.f32 (s.monoBass.shelfGainDb);

    const CompressorBlock& g = s.glue;
    f.i32 (g.detectorRms);
    f.i32 (g.unlinked);
    f.f64 (g.rmsWindowMs);
    f.i32 (g.mode);
    for (double v : { g.thresholdDb, g.ratio, g.kneeDb, g.rangeDb, g.attackMs, g.releaseMs, g.makeupDb })
        f.f64 (v);
    f.flag (g.autoMakeup);
    f.u64 (g.fingerprintReservedWord);

    const SaturationBlock& sat = s.saturation;
    f.i32 (sat.curve);
    // Single-precision settings are folded at their own four bytes; sending them through f64 would
    // change the key.
    for (float v : { sat.liftDb, sat.bias, sat.mix, sat.outputGainDb, sat.autoComp, sat.dcBlockHz })
        f.f32 (v);

    f.f64 (s.limiter.ceilingDb);
    f.f64 (s.limiter.releaseMs);
    f.flag (s.limiter.dualRelease);
    f.f64 (s.limiter.slowReleaseMs);
    f.flag (s.limiter.peakCut);
    f.f64 (s.limiter.cutHeadroomDb);
    f.f64 (s.limiter.kneeDb);

    f.f64 (s.peakClipper.cutDb);
    f.f64 (s.peakClipper.referenceDb);

    f.i32 (s.dither.bits);
    f.i32 (s.dither.shaping);
    f.u64 (s.dither.seed);
    f.flag (s.dither.autoBlank);
    f.i32 (s.dither.autoBlankSamples);

    for (std::uint8_t bypassed : { s.bandsBypassed, s.monoBassBypassed, s.glueRouting.glueBypassed, s.saturationBypassed,
                                   s.limiterBypassed, s.ditherBypassed })
        f.flag (bypassed);
    f.f64 (s.glueRouting.glueMix);

    // The peak cut's own values key a chain only where the stage runs: values a render never
    // reads must not split masters that sound alike.
    if (l.truePeak != 0)
    {
        // The marker byte goes in only together with the three values behind it. With the switch
        // off nothing is added and the hash ends at the glue mix.
        f.hash.byte (1);
        f.f64 (s.peakClipper.betweenCutDb);
        f.f64 (s.peakClipper.expectedInputTruePeakDbTp);
        f.flag (s.peakClipper.bypass);
    }
    return f.hash.h;
}

MasterPlan& masterPlanDefaults (MasterPlan& plan) noexcept
{
    // The status goes back to rejectedContract as well, so a plan that was only reset does not
    // read as built.
    plan = MasterPlan {};
    return plan;
}
} // namespace vantrel::session

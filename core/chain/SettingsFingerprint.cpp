/*
 * Folds the stage settings and the facts of a session into one 64-bit FNV-1a value that changes
 * when they do. resolutionKeyOf hashes the facts and the tuning first, then hands its running hash
 * to stageSettingsFingerprint as the start state, so the final key covers both. The per-stage
 * functions share that one state by reference and add to it in turn. The hash depends on order and
 * width: moving a fold, or folding a value as one byte instead of eight, gives other keys for the
 * same settings.
 */
#include "core/chain/SettingsFingerprint.h"

namespace vantrel::session
{
namespace
{
// Takes a single byte, unlike switches and modes, which go through hashSmallValue widened to 64
// bits. Exchanging the two changes the hash.
void flag (Fnv1a& h, bool v) noexcept
{
    h.byte (v ? 1 : 0);
}

void wideU32 (Fnv1a& h, std::uint32_t v) noexcept
{
    h.word (v);
}
} // namespace

// The flag keeps an unset hand value apart from one set to 0: unset folds only the byte 0, while a
// present 0.0 folds the byte 1 and then the number. Whatever an unset value still holds is
// ignored, so two settings that differ only there hash alike.
void hashOptionalDouble (Fnv1a& h, const OptionalNumber& v) noexcept
{
    flag (h, v.present);
    if (v.present)
        h.number (v.value);
}

void hashOptionalInt (Fnv1a& h, const OptionalInt& v) noexcept
{
    flag (h, v.present);
    if (v.present)
        h.integer (v.value);
}

void hashOptionalByte (Fnv1a& h, const OptionalByte& v) noexcept
{
    flag (h, v.present);
    if (v.present)
        hashSmallValue (h, v.value);
}

void hashHpfSettings (Fnv1a& h, const HpfLayers& s) noexcept
{
    hashSmallValue (h, s.machine.on);
    hashOptionalByte (h, s.hand.on);
    h.number (s.machine.fq);
    hashOptionalDouble (h, s.hand.fq);
    h.integer (s.machine.slope);
    hashOptionalInt (h, s.hand.slope);
}

void hashMonoBassSettings (Fnv1a& h, const MonoBassLayers& s) noexcept
{
    hashSmallValue (h, s.machine.on);
    hashOptionalByte (h, s.hand.on);
    h.number (s.machine.fq);
    hashOptionalDouble (h, s.hand.fq);
    h.number (s.machine.width);
    hashOptionalDouble (h, s.hand.width);
}

void hashGlueSettings (Fnv1a& h, const GlueLayers& s) noexcept
{
    hashSmallValue (h, s.machine.on);
    hashOptionalByte (h, s.hand.on);
    // The rows follow the knob numbers of StageKnobs.h, from glueUpToDb = 1 to glueShare = 8, and
    // their order is the hash order. The machine values are copied, the hand values are pointed to
    // inside s, which outlives the loop.
    const GlueValues& m = s.machine;
    const GlueHand& hand = s.hand;
    const std::pair<double, const OptionalNumber*> knobs[] = {
        { m.upToDb, &hand.upToDb }, { m.mix, &hand.mix },           { m.thresholdDb, &hand.thresholdDb },
        { m.ratio, &hand.ratio },   { m.kneeDb, &hand.kneeDb },     { m.attackMs, &hand.attackMs },
        { m.releaseMs, &hand.releaseMs }, { m.share, &hand.share },
    };
    for (const auto& [machine, handValue] : knobs)
    {
        h.number (machine);
        hashOptionalDouble (h, *handValue);
    }
}

void hashSaturationSettings (Fnv1a& h, const SaturationLayers& s) noexcept
{
    hashSmallValue (h, s.machine.on);
    hashOptionalByte (h, s.hand.on);
    h.number (s.machine.drive);
    hashOptionalDouble (h, s.hand.drive);
    h.number (s.machine.mix);
    hashOptionalDouble (h, s.hand.mix);
    // The type is a small number, not a double, hence hashSmallValue; its place between mix and
    // share follows the knob numbers 2, 4 and 5.
    hashSmallValue (h, s.machine.type);
    hashOptionalByte (h, s.hand.type);
    h.number (s.machine.share);
    hashOptionalDouble (h, s.hand.share);
}

void hashLimiterSettings (Fnv1a& h, const LimiterLayers& s) noexcept
{
    // The limiter has no switch, so its needles mode takes the place that "on" has in other
    // stages.
    hashSmallValue (h, s.machine.needles);
    hashOptionalByte (h, s.hand.needles);
    h.number (s.machine.needlesDb);
    hashOptionalDouble (h, s.hand.needlesDb);
    h.number (s.machine.releaseMs);
    hashOptionalDouble (h, s.hand.releaseMs);
    h.number (s.machine.lookaheadMs);
    hashOptionalDouble (h, s.hand.lookaheadMs);
    h.integer (s.machine.oversampling);
    hashOptionalInt (h, s.hand.oversampling);
    h.number (s.machine.cutShare);
    hashOptionalDouble (h, s.hand.cutShare);
}

void hashBandsSettings (Fnv1a& h, const BandsLayers& s) noexcept
{
    const BandsValues& m = s.machine;
    const BandsHand& hand = s.hand;
    const std::pair<double, const OptionalNumber*> gains[] = {
        { m.body, &hand.body }, { m.mud, &hand.mud }, { m.forward, &hand.forward },
        { m.brightness, &hand.brightness }, { m.air, &hand.air },
    };
    for (const auto& [machine, handValue] : gains)
    {
        h.number (machine);
        hashOptionalDouble (h, *handValue);
    }
    // Unlike in the other stages the switch comes last here, as in the knob numbers, where bandsOn
    // is 5.
    hashSmallValue (h, m.on);
    hashOptionalByte (h, hand.on);
}

std::uint64_t stageSettingsFingerprint (const StageLayers& s, std::uint64_t running) noexcept
{
    // Starts from the caller's hash instead of the FNV start value, so the same stages give
    // different results after different preceding data.
    Fnv1a h { running };
    hashHpfSettings (h, s.hpf);
    hashMonoBassSettings (h, s.monoBass);
    hashGlueSettings (h, s.glue);
    hashSaturationSettings (h, s.saturation);
    hashSmallValue (h, s.tilt.machine.on);
    hashOptionalByte (h, s.tilt.hand.on);
    h.number (s.tilt.machine.db);
    hashOptionalDouble (h, s.tilt.hand.db);
    hashLimiterSettings (h, s.limiter);
    hashSmallValue (h, s.dither.machine.on);
    hashOptionalByte (h, s.dither.hand.on);
    hashSmallValue (h, s.low.machine.on);
    hashOptionalByte (h, s.low.hand.on);
    h.number (s.low.machine.db);
    hashOptionalDouble (h, s.low.hand.db);
    hashBandsSettings (h, s.bands);
    return h.h;
}

std::uint64_t resolutionKeyOf (const ResolutionFacts& f, const SessionTuning& t, const StageLayers& stages) noexcept
{
    Fnv1a h;
    h.word (f.sourceKey);
    h.word (f.analysisKey);
    h.word (f.buildIdentityWord);
    // The cast to unsigned makes the widening fill with zeros: a version part of -1 folds as
    // 4294967295, not as 64 set bits.
    wideU32 (h, static_cast<std::uint32_t> (f.versionMajor));
    wideU32 (h, static_cast<std::uint32_t> (f.versionMinor));
    wideU32 (h, static_cast<std::uint32_t> (f.versionPatch));
    h.word (t.targetIndex);
    hashOptionalDouble (h, t.lufsOverride);
    hashOptionalDouble (h, t.tpOverride);
    wideU32 (h, t.channels);
    wideU32 (h, t.sampleRate);
    h.word (t.frames);
    wideU32 (h, t.stageMask);
    // Compared with 0 first, so any non-zero value folds as the same byte 1.
    flag (h, t.excursionsValid != 0);
    flag (h, f.stagesPlaced);
    flag (h, f.measurementEnded);
    flag (h, f.hasLoudnessReadings);
    // Items fold in the order of the view. State and reason take part beside the key, so an item
    // that goes from pending to done changes the result even while its own key stays the same.
    for (const AnalysisItem& item : t.analysisItems())
    {
        h.byte (static_cast<std::uint8_t> (item.state));
        h.byte (static_cast<std::uint8_t> (item.reason));
        h.word (item.key);
    }
    return stageSettingsFingerprint (stages, h.h);
}
} // namespace vantrel::session

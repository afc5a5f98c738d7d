#pragma once

#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"
#include "core/numeric/Fnv1a.h"

#include <cstdint>
#include <utility>

namespace vantrel::session
{
/** The FNV-1a prime to the eighth power: folding a value widened to 64 bits whose upper seven
    bytes are zero is one xor and one multiplication by it. */
inline constexpr std::uint64_t fnvPrimeToTheEighth = 0x1efac7090aef4a21ull;

/** Folds a switch, curve or mode widened to 64 bits, in one step. */
inline void hashSmallValue (Fnv1a& h, std::uint8_t v) noexcept
{
    h.h = (h.h ^ v) * fnvPrimeToTheEighth;
}

/** Folds a hand value: one flag byte, then the value only when present. */
void hashOptionalDouble (Fnv1a& h, const OptionalNumber& v) noexcept;
void hashOptionalInt (Fnv1a& h, const OptionalInt& v) noexcept;
void hashOptionalByte (Fnv1a& h, const OptionalByte& v) noexcept;

/** Each stage's knobs, every machine value followed at once by its hand value. */
void hashHpfSettings (Fnv1a& h, const HpfLayers& stage) noexcept;
void hashMonoBassSettings (Fnv1a& h, const MonoBassLayers& stage) noexcept;
void hashGlueSettings (Fnv1a& h, const GlueLayers& stage) noexcept;
void hashSaturationSettings (Fnv1a& h, const SaturationLayers& stage) noexcept;
void hashLimiterSettings (Fnv1a& h, const LimiterLayers& stage) noexcept;
void hashBandsSettings (Fnv1a& h, const BandsLayers& stage) noexcept;

/** Folds the nine stages, machine and hand values alike, in stage order into the running hash. */
std::uint64_t stageSettingsFingerprint (const StageLayers& stages, std::uint64_t h) noexcept;

/** What the resolution key reads of a session beside its tuning. */
struct ResolutionFacts
{
    std::uint64_t sourceKey = 0;
    std::uint64_t analysisKey = 0;
    std::uint64_t buildIdentityWord = 0;
    std::int32_t versionMajor = 0, versionMinor = 0, versionPatch = 0;
    bool stagesPlaced = false;        ///< the first measurement ended with loudness readings
    bool measurementEnded = false;
    bool hasLoudnessReadings = false;
};

/** The 64-bit key over everything the chain resolution reads: the source and analysis keys,
    the core's identity and version, the target and overrides, the source's format and stage
    mask, four flags, every viewed item's state, reason and key, and the stage settings. The
    loudness mode override and the bit depth do not take part. */
std::uint64_t resolutionKeyOf (const ResolutionFacts& facts, const SessionTuning& tuning, const StageLayers& stages) noexcept;
} // namespace vantrel::session

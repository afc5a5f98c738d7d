#pragma once

#include "core/chain/OptionalNumber.h"
#include "core/tuning/sections/EngineTuning.h"

#include <cstdint>

namespace vantrel::session
{
// Each stage keeps the values the chain resolution works out (machine) and the optional values
// the user set (hand) with the same knobs in the same order; a present hand value wins.

struct HpfValues
{
    std::uint8_t on = 0;
    double fq = 0.0;             ///< Hz
    std::int32_t slope = 0;      ///< dB per octave
};
struct HpfHand
{
    OptionalByte on;
    OptionalNumber fq;
    OptionalInt slope;
};
struct HpfLayers
{
    HpfValues machine;
    HpfHand hand;
};

struct MonoBassValues
{
    std::uint8_t on = 0;
    double fq = 0.0;             ///< crossover, Hz
    double width = 0.0;
};
struct MonoBassHand
{
    OptionalByte on;
    OptionalNumber fq;
    OptionalNumber width;
};
struct MonoBassLayers
{
    MonoBassValues machine;
    MonoBassHand hand;
};

struct GlueValues
{
    std::uint8_t on = 0;
    double upToDb = 0.0, mix = 0.0, thresholdDb = 0.0, ratio = 0.0, kneeDb = 0.0, attackMs = 0.0, releaseMs = 0.0,
           share = 0.0;
};
struct GlueHand
{
    OptionalByte on;
    OptionalNumber upToDb, mix, thresholdDb, ratio, kneeDb, attackMs, releaseMs, share;
};
struct GlueLayers
{
    GlueValues machine;
    GlueHand hand;
};

struct SaturationValues
{
    std::uint8_t on = 0;
    double drive = 0.0;          ///< dB
    double mix = 0.0;
    std::uint8_t type = 0;       ///< a config::SaturationShape code
    double share = 0.0;
};
struct SaturationHand
{
    OptionalByte on;
    OptionalNumber drive, mix;
    OptionalByte type;
    OptionalNumber share;
};
struct SaturationLayers
{
    SaturationValues machine;
    SaturationHand hand;
};

struct TiltValues
{
    std::uint8_t on = 0;
    double db = 0.0;
};
struct TiltHand
{
    OptionalByte on;
    OptionalNumber db;
};
struct TiltLayers
{
    TiltValues machine;
    TiltHand hand;
};

struct LimiterValues
{
    std::uint8_t needles = 0;    ///< 0 the machine cuts, 1 a fixed cut by hand, 2 no cut
    double needlesDb = 0.0, releaseMs = 0.0, lookaheadMs = 0.0;
    std::int32_t oversampling = 0;
    double cutShare = 0.0;
};
struct LimiterHand
{
    OptionalByte needles;
    OptionalNumber needlesDb, releaseMs, lookaheadMs;
    OptionalInt oversampling;
    OptionalNumber cutShare;
};
struct LimiterLayers
{
    LimiterValues machine;
    LimiterHand hand;
};

struct DitherValues
{
    std::uint8_t on = 0;
};
struct DitherHand
{
    OptionalByte on;
};
struct DitherLayers
{
    DitherValues machine;
    DitherHand hand;
};

struct LowValues
{
    std::uint8_t on = 0;
    double db = 0.0;
};
struct LowHand
{
    OptionalByte on;
    OptionalNumber db;
};
struct LowLayers
{
    LowValues machine;
    LowHand hand;
};

struct BandsValues
{
    double body = 0.0, mud = 0.0, forward = 0.0, brightness = 0.0, air = 0.0; ///< dB
    std::uint8_t on = 0;
};
struct BandsHand
{
    OptionalNumber body, mud, forward, brightness, air;
    OptionalByte on;
};
struct BandsLayers
{
    BandsValues machine;
    BandsHand hand;
};

/** The machine and hand values of the nine chain stages, in stage order. */
struct StageLayers
{
    HpfLayers hpf;
    MonoBassLayers monoBass;
    GlueLayers glue;
    SaturationLayers saturation;
    TiltLayers tilt;
    LimiterLayers limiter;
    DitherLayers dither;
    LowLayers low;
    BandsLayers bands;
};

/** Everything that decides how a session's masters are made: the target row, the overrides and
    the nine stages' values. Plain data; a queued master keeps a copy. */
struct SessionSettings
{
    TargetRowIndex targetIndex = 0;
    OptionalNumber lufsOverride;      ///< replaces the row's "lufs"
    OptionalNumber tpOverride;        ///< replaces the row's "tp"
    OptionalByte modeOverride;        ///< a config::LoudnessMode chosen by hand
    std::uint8_t sessionFlag = 0;
    StageLayers stages;

    /** Makes every stage's hand value absent; the machine values, target and overrides stay. */
    void clearHands() noexcept;
};

/** A knob's effective value: the hand value when present, else the machine value. */
constexpr double effective (const OptionalNumber& hand, double machine) noexcept
{
    return hand.present ? hand.value : machine;
}
constexpr std::uint8_t effective (const OptionalByte& hand, std::uint8_t machine) noexcept
{
    return hand.present ? hand.value : machine;
}
constexpr std::int32_t effective (const OptionalInt& hand, std::int32_t machine) noexcept
{
    return hand.present ? hand.value : machine;
}

/** True when the hand share is present and not above 0.0005: the stage is set to nothing. */
constexpr bool handShareZero (const OptionalNumber& share) noexcept
{
    return share.present && ! (share.value > 0.0005);
}

/** True when a hand value other than the switch is present. */
bool anyHandValue (const HpfHand& hand) noexcept;
bool anyHandValue (const MonoBassHand& hand) noexcept;
bool anyHandValue (const GlueHand& hand) noexcept;
bool anyHandValue (const SaturationHand& hand) noexcept;
bool anyHandValue (const TiltHand& hand) noexcept;
constexpr bool anyHandValue (const DitherHand&) noexcept { return false; }
bool anyHandValue (const LowHand& hand) noexcept;
bool anyHandValue (const BandsHand& hand) noexcept;

/** A stage's effective switch: the hand "on" when present; else on when any other hand value is
    present; else the machine "on". */
template <typename Layers>
bool effectiveOn (const Layers& stage) noexcept
{
    if (stage.hand.on.present)
        return stage.hand.on.value != 0;
    return anyHandValue (stage.hand) || stage.machine.on != 0;
}

/** True when the user ticked the stage: a hand "on" that is true, or without a hand "on", a hand
    "share". The glue and saturation take their "whenTicked" amounts from it. */
template <typename Layers>
bool isTicked (const Layers& stage) noexcept
{
    return stage.hand.on.present ? stage.hand.on.value != 0 : stage.hand.share.present;
}

/** Makes every hand value of every stage that the stage mask does not offer absent. */
void dropUnofferedHandValues (StageLayers& stages, std::uint32_t stageMask) noexcept;

/** Every machine value 0 and every hand value absent. */
void clearStageSettings (StageLayers& stages) noexcept;
} // namespace vantrel::session

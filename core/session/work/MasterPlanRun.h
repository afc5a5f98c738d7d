#pragma once

#include "core/chain/LandingRules.h"
#include "core/chain/SessionSettings.h"
#include "core/session/EngineHolder.h"
#include "core/session/GradingHolder.h"
#include "core/session/MasterPayload.h"
#include "core/engine/MasterPlan.h"
#include "core/tuning/sections/EngineTuning.h"

#include <cstdint>

namespace vantrel::session
{
struct Session;
}

// The last steps of the master plan builder, after the run's rate and frames are fixed: the
// memory of an as-is render, and the landing, steering and memory of a master through the chain.
namespace vantrel::session::detail
{
/** What the earlier steps of the builder worked out. */
struct PlanInputs
{
    const Session& session;
    const MasterPayload& payload;
    const SessionSettings& settings;
    const EngineTuning& tuning;
    double aim;
    double ceiling;
    double reference;
    double tolerance;
    double peakMargin;
    double ceilingMargin;
    double sourcePeakDb;
    std::uint32_t outputBits;
    std::uint8_t mode;
    LandingRules rules;           ///< a curve-4 master's rules at its own level, every other master's the session's
};

// The records the session and the engine's set-up allocate whole, each booked at its own size:
// the engine, with the job it reads in the holder the session makes, its render search and its
// approach. Each is one plain allocation of exactly that size, which the bookings rely on.
inline constexpr std::uint64_t engineRecordBytes = sizeof (MasterEngine);
inline constexpr std::uint64_t engineHolderBytes = sizeof (EngineHolder);
inline constexpr std::uint64_t renderSearchBytes = sizeof (RenderSearch);
inline constexpr std::uint64_t approachRecordBytes = sizeof (ApproachRun);
static_assert (alignof (EngineHolder) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && alignof (RenderSearch) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__
                   && alignof (ApproachRun) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
               "an over-aligned record takes more than its size from the heap");

inline constexpr std::uint64_t engineScratchBytes = 524288;
inline constexpr std::uint64_t channelScratchBytes = 4096;
/** Frames the engine feeds its converter and chain at a time. */
inline constexpr std::int32_t feederBlock = 1024;

/** A byte sum checked against 2^53 - 1 before every addition; an overflow sticks. */
struct PlanBytes
{
    static constexpr std::uint64_t largest = (std::uint64_t { 1 } << 53) - 1;

    std::uint64_t value = 0;
    bool overflow = false;

    PlanBytes& add (std::uint64_t x) noexcept
    {
        if (overflow || x > largest || value > largest - x)
            overflow = true;
        else
            value += x;
        return *this;
    }
};

/** A sample rate as a whole number of Hz; 0 for NaN, a rate below 1 Hz or one beyond 32 bits. */
constexpr std::uint32_t wholeRate (double rate) noexcept
{
    return rate >= 1.0 && rate <= 4294967295.0 ? static_cast<std::uint32_t> (rate) : 0;
}

/** x × y, or the largest value (which overflows any sum) when the product does not fit. */
std::uint64_t planProduct (std::uint64_t x, std::uint64_t y) noexcept;

/** The chain's float work area at a rate; 0 when the chain cannot be planned there. */
std::uint64_t chainWorkBytes (double rate, std::uint32_t channels, const ChainLayout& layout) noexcept;

/** The bytes of the converter from the source's rate to the run's (0 when they are equal); false
    when it cannot be planned. */
bool converterBytes (const Session& session, const MasterPlan& plan, std::uint64_t& bytes) noexcept;

/** Sizes an as-is render (kind 1 copies, kind 2 renders once through the limiter or dither). */
void planAsIsRun (const PlanInputs& in, MasterPlan& plan) noexcept;

/** Sizes the traces, fills the gain search and steers the shares of a master through the chain,
    and plans its memory. */
void planChainRun (const PlanInputs& in, MasterPlan& plan) noexcept;
} // namespace vantrel::session::detail

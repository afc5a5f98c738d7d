#pragma once

#include <cstdint>
#include <string_view>

namespace tamblet::brimvale
{
/** Why a master job failed, as far as a caller acts on it: a refused clipping source can be
    retried with consent, every other failure cannot. */
enum class FailReason : std::uint8_t
{
    other = 0,
    /** The session refused the master because the source clips and the order gave no consent. */
    clippedRefused = 1,
};

/** The keys of a master job's failure texts among the core texts (`coreText`), which translate them. */
namespace failKeys
{
    /** "No target is named {0}", the order's key in {0}. */
    inline constexpr std::string_view noTarget = "failNoTarget";
    inline constexpr std::string_view sessionFlushes = "failSessionFlushes";
    inline constexpr std::string_view sessionNotCreated = "failSessionNotCreated";
    inline constexpr std::string_view sourceNotMeasured = "failSourceNotMeasured";
    inline constexpr std::string_view floatEnvironment = "failFloatEnvironment";
    /** "cancelled". */
    inline constexpr std::string_view cancelled = "failCancelled";
    /** "The session refused the command (code {0})". */
    inline constexpr std::string_view refused = "failRefused";
} // namespace failKeys
} // namespace tamblet::brimvale

#pragma once

#include "core/tuning/sections/TargetRecord.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** A key that stands for a loudness mode over another row of the targets document. */
struct ModeAlias
{
    std::string_view alias;  ///< the key callers name
    std::string_view rowKey; ///< the targets-document row whose numbers it uses
    std::uint8_t mode = 0;   ///< the `config::LoudnessMode` code it masters in
};

namespace detail
{
constexpr std::uint8_t modeCode (config::LoudnessMode mode) noexcept
{
    return static_cast<std::uint8_t> (mode);
}
} // namespace detail

/** A delivery with its own loudness and ceiling, which win over its row's. */
struct FixedTarget
{
    std::string_view key;
    double lufs = 0.0; ///< target loudness in LUFS
    double dbtp = 0.0; ///< ceiling in dBTP
};

/** A key's name in pickers and texts. */
struct TargetDisplayName
{
    std::string_view key;
    std::string_view name;
};

/** The shares of the total gain reduction a plan starts from, in hundredths. */
struct PlanLevelRow
{
    std::string_view key;
    int glue = 0;       ///< the glue stage's share
    int saturation = 0; ///< the saturation stage's share
    int limiter = 0;    ///< the limiter's peak-cut share
};

/** The aliases, searched in this order. */
inline constexpr std::array<ModeAlias, 11> modeAliases { {
    { "curveClean", "maxClean", detail::modeCode (config::LoudnessMode::curveClean) },
    { "curveDense", "maxDense", detail::modeCode (config::LoudnessMode::curveDense) },
    { "curveExtreme", "maxExtreme", detail::modeCode (config::LoudnessMode::curveExtreme) },
    { "curveNuke", "maxNuke", detail::modeCode (config::LoudnessMode::curveNuke) },
    { "curve4Clean", "maxExtreme", detail::modeCode (config::LoudnessMode::curve4Clean) },
    { "curve4Dense", "maxExtreme", detail::modeCode (config::LoudnessMode::curve4Dense) },
    { "curve4Extreme", "maxExtreme", detail::modeCode (config::LoudnessMode::curve4Extreme) },
    { "lp", "lp", detail::modeCode (config::LoudnessMode::curve4Dense) },
    { "cd", "cd", detail::modeCode (config::LoudnessMode::curve4Dense) },
    { "club", "club", detail::modeCode (config::LoudnessMode::curve4Dense) },
    { "own", "maxExtreme", detail::modeCode (config::LoudnessMode::curve4Dense) },
} };

inline constexpr std::array<FixedTarget, 4> fixedTargets { {
    { "lp", -14.0, -3.0 },
    { "cd", -10.0, -0.5 },
    { "club", -8.0, -1.0 },
    { "own", -14.0, -1.0 },
} };

inline constexpr std::array<TargetDisplayName, 40> targetDisplayNames { {
    { "allStreaming", "All streaming" }, { "cdDynamic", "CD Dynamic" },     { "club", "Club / DJ" },
    { "lp", "Vinyl (LP)" },              { "maxClean", "Clean" },           { "maxDense", "Dense" },
    { "maxExtreme", "Extreme" },         { "maxNuke", "Nuke" },             { "curveClean", "Clean 2" },
    { "curveDense", "Dense 2" },         { "curveExtreme", "Extreme 2" },   { "curveNuke", "Nuke 2" },
    { "curve4Clean", "Clean" },          { "curve4Dense", "Dense" },        { "curve4Extreme", "Extreme" },
    { "cd", "CD" },                      { "own", "Own" },                  { "spotify", "Spotify" },
    { "spotifyLoud", "Spotify Loud" },   { "appleMusic", "Apple Music" },   { "youtube", "YouTube" },
    { "youtubeMusic", "YouTube Music" }, { "amazon", "Amazon Music" },      { "tidal", "Tidal" },
    { "deezer", "Deezer" },              { "soundcloud", "SoundCloud" },    { "td1008", "AES TD1008" },
    { "ebu", "EBU R128" },               { "atsc", "ATSC A/85" },           { "arib", "ARIB TR-B32" },
    { "op59", "OP-59" },                 { "distrokid", "DistroKid" },      { "cdbaby", "CD Baby" },
    { "tunecore", "TuneCore" },          { "amuse", "Amuse" },              { "feiyr", "Feiyr" },
    { "routenote", "RouteNote" },        { "horusmusic", "Horus Music" },   { "dittomusic", "Ditto Music" },
    { "bandcamp", "Bandcamp" },
} };

inline constexpr std::array<PlanLevelRow, 5> planLevelTable { {
    { "maxClean", 2, 10, 1 },
    { "maxDense", 5, 20, 5 },
    { "maxExtreme", 15, 30, 5 },
    { "maxNuke", 10, 60, 10 },
    { "lp", 0, 0, 0 },
} };

/** The alias row of a key (exact bytes and length), or null. */
const ModeAlias* findModeAlias (std::string_view key) noexcept;

/** The fixed loudness and ceiling of a key, or null. */
const FixedTarget* findFixedTarget (std::string_view key) noexcept;

/** The plan levels of a key, or null. */
const PlanLevelRow* findPlanLevels (std::string_view key) noexcept;

/** The display name of a key; the key itself when it has none. */
std::string_view displayName (std::string_view key) noexcept;
} // namespace vantrel::session

#pragma once

#include <array>
#include <string_view>

namespace vantrel::session
{
// The constant key lists that the target catalogue, the job layer and the desk's pickers share,
// each in its display order. Keys are compared by exact length and bytes.

/** The four max modes, each a row of the targets document. */
inline constexpr std::array<std::string_view, 4> maxModeKeys { "maxClean", "maxDense", "maxExtreme", "maxNuke" };

/** The curve modes, each standing for a mode over a max-mode row. */
inline constexpr std::array<std::string_view, 4> curveModeKeys { "curveClean", "curveDense", "curveExtreme", "curveNuke" };

/** The curve-4 modes a picker offers ("curve4Nuke" is a mode key but not in this list). */
inline constexpr std::array<std::string_view, 3> curve4ModeKeys { "curve4Clean", "curve4Dense", "curve4Extreme" };

/** The physical and club deliveries, with loudness and ceiling of their own. */
inline constexpr std::array<std::string_view, 3> releaseKeys { "lp", "cd", "club" };

/** The streaming services. */
inline constexpr std::array<std::string_view, 9> serviceKeys {
    "allStreaming", "spotify", "spotifyLoud", "appleMusic", "youtube", "amazon", "tidal", "deezer", "soundcloud",
};

/** The broadcast standards. */
inline constexpr std::array<std::string_view, 5> standardKeys { "td1008", "ebu", "atsc", "arib", "op59" };

/** The rows that the desk's pickers keep out of their extra group and out of the wishes they accept. */
inline constexpr std::array<std::string_view, 9> hiddenTargetKeys {
    "youtubeMusic", "distrokid", "cdbaby", "tunecore", "amuse", "feiyr", "routenote", "horusmusic", "dittomusic",
};

/** True for "curve4Nuke" and the keys of `curve4ModeKeys`: a key that stands for a curve-4 mode. */
bool isModeKey (std::string_view key) noexcept;

/** True for "own" and the keys of `releaseKeys`, `standardKeys` and `serviceKeys`: a target with
    a fixed loudness and ceiling. */
bool isFixedTargetKey (std::string_view key) noexcept;

/** True for the keys of `standardKeys` and `serviceKeys`. */
bool isServiceOrStandardKey (std::string_view key) noexcept;
} // namespace vantrel::session

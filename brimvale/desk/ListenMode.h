#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tamblet::brimvale
{
/** How the blocks are heard: every master at most as loud as the original, every block at its own
    level, or each block as one streaming service would play it. */
enum class ListenMode : std::uint8_t
{
    matched = 0,
    none = 1,
    spotify = 2,
    appleMusic = 3,
    youtube = 4,
    youtubeMusic = 5,
    tidal = 6,
    amazonMusic = 7,
    deezer = 8
};

/** A listen mode that plays the blocks as a streaming service does. */
struct ListenPlatform
{
    ListenMode code = ListenMode::spotify;
    /** Shown as it is in every language. */
    std::string_view name;
    /** The key of the streaming service that the mode plays as. */
    std::string_view serviceKey;
};

/** The seven platform modes, in their menu order. */
inline constexpr std::array<ListenPlatform, 7> listenPlatforms { {
    { ListenMode::spotify, "Spotify", "spotify" },
    { ListenMode::appleMusic, "Apple Music", "appleMusic" },
    { ListenMode::youtube, "YouTube", "youtube" },
    { ListenMode::youtubeMusic, "YouTube Music", "youtubeMusic" },
    { ListenMode::tidal, "Tidal", "tidal" },
    { ListenMode::amazonMusic, "Amazon Music", "amazon" },
    { ListenMode::deezer, "Deezer", "deezer" },
} };

/** The platform row of a mode; null for matched, none and any code outside the table. */
const ListenPlatform* listenPlatformOf (ListenMode mode) noexcept;

/** The display name of a platform mode; empty for matched, none and any code outside the table. */
std::string_view listenPlatformName (ListenMode mode) noexcept;
} // namespace tamblet::brimvale

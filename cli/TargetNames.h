#pragma once

#include "core/jobs/TargetCatalogue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::cli
{
// The words a user names mastering targets with (a catalogue key, its kebab-case spelling, its
// display name, a loudness mode, or by-ear for all three modes) turned into catalogue keys, and
// the explanation of every word that names no offered target. Everything here reads only the
// process-wide catalogue and target groups, which never change, so it may run on any thread.

/** Told when a mode is asked for a loudness in LUFS, which only a target with a number takes. */
inline constexpr std::string_view autoLoudnessNote =
    "loudness auto, the LUFS asked is not applied: a mode is as loud as its rule allows; for a number pick a target (own, club, cd, spotify, ...)";

/** Told when a master is refused because its source clips. */
inline constexpr std::string_view clippedSourceNote = "the source clips; louder would make its clipped peaks louder";

/** Told when warm saturation is asked for a target that is not a mode. */
inline constexpr std::string_view neutralSaturationNote =
    "saturation neutral, warm is not applied: only the modes (clean, dense, extreme) take it; a target is mastered neutral";

/** The text's letters and digits of the C locale, lower-cased; every other byte (blanks,
    hyphens, underscores, dots, bytes above 127) dropped: "Spotify Loud" gives "spotifyloud". */
std::string normalizeTargetKey (std::string_view text);

/** A camelCase key in kebab case: a "-" before each upper-case letter but a first, the letter
    lower-cased ("allStreaming" gives "all-streaming"). */
std::string kebabTargetKey (std::string_view key);

/** The word a user types for a key: a curve-4 mode key without its "curve4" ("dense"), any
    other key unchanged. */
std::string publicTargetKey (std::string_view key);

/** The targets the tool offers, in the order of Edition 1's target groups (main groups, then the
    further ones): the modes, the releases, own, the standards, the services, the other targets.
    Built anew on every call. */
std::vector<vantrel::session::CatalogueEntry> listedTargets();

/** The key of the offered target that a typed name names: a key match anywhere in the list
    first, then a display-name match ("Clean 4" names curve4Clean too); none when nothing
    matches. Compared in `normalizeTargetKey` form. */
std::optional<std::string> findTarget (const std::vector<vantrel::session::CatalogueEntry>& offered, std::string_view name);

/** At most six words of offered targets within two edits of the typed name (or containing it,
    or contained in it), nearest first and in offered order among equals. */
std::vector<std::string> nearTargetNames (const std::vector<vantrel::session::CatalogueEntry>& offered, std::string_view name);

/** Why a typed name names no offered target: a distributor, a retired mode, a retired target,
    or no target at all (with the near names, or else the listing hint). The name stands quoted,
    exactly as typed. */
std::string unmatchedNameMessage (const std::vector<vantrel::session::CatalogueEntry>& offered, std::string_view name,
                                  std::string_view listingHint);

/** The text for a distributor's name, which is offered no more. */
std::string distributorRetiredMessage (std::string_view name);

/** The pieces between commas, in order, empty ones dropped and none trimmed. */
std::vector<std::string> splitOnCommas (std::string_view text);

/** The catalogue keys that the typed names name, each name split at commas, in the order first
    named and without repeats; by-ear stands for the three modes. At the first piece that names
    nothing, `error` is set to its explanation and the result is empty; when no piece is given at
    all, `error` is "no target named". On success `error` is left as it was. */
std::vector<std::string> resolveTargets (const std::vector<vantrel::session::CatalogueEntry>& offered,
                                         const std::vector<std::string>& names, std::string& error,
                                         std::string_view listingHint);
} // namespace tamblet::cli

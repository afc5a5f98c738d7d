#pragma once

#include "core/jobs/TargetKeys.h"

#include <array>
#include <span>
#include <string_view>

namespace vantrel::session
{
/** One group of a target picker. The desk's picker builder gives the two flags their meaning;
    the catalogue only provides the rows. */
struct PickerGroup
{
    /** The words key of the group's title in the application's words; empty for no title. */
    std::string_view titleKey;
    /** The target keys the group lists first, in order. */
    std::span<const std::string_view> keys;
    bool firstFlag = false;
    bool secondFlag = false;
    /** When not empty, every catalogue entry whose group word equals it joins the group too. */
    std::string_view groupWord;
};

namespace detail
{
inline constexpr std::array<std::string_view, 1> ownKey { "own" };
} // namespace detail

/** The desktop program's picker (edition 0). */
inline constexpr std::array<PickerGroup, 4> desktopPickerGroups { {
    { "groupForStreaming", curve4ModeKeys, true, false, {} },
    { "groupRelease", releaseKeys, false, false, {} },
    { "groupStandards", {}, false, false, "standard" },
    { "", detail::ownKey, false, true, {} },
} };

/** Edition 1's first picker: the modes, the deliveries and the own target. */
inline constexpr std::array<PickerGroup, 3> editionOnePickerGroups { {
    { "groupForStreaming", curve4ModeKeys, true, false, {} },
    { "groupRelease", releaseKeys, false, false, {} },
    { "", detail::ownKey, false, true, {} },
} };

/** Edition 1's second picker: the standards and the services. */
inline constexpr std::array<PickerGroup, 2> editionOneFurtherPickerGroups { {
    { "groupStandards", {}, false, false, "standard" },
    { "groupServices", serviceKeys, false, false, {} },
} };
} // namespace vantrel::session

#pragma once

#include <cstdint>

namespace vantrel::session
{
/** What a session request asks for; the values are the numbers a request's last byte carries, so
    a refused request's words can name it below the session. */
enum class RequestKind : std::uint8_t
{
    loadSource = 0,
    setTarget = 1,
    setLevels = 2,
    setStage = 3,
    clearStage = 4,
    setHold = 5,
    master = 6,
    cancel = 7,
    dropMaster = 8,
    settingsDocument = 9,
    restartAnalysis = 10,
    dropSettingsDocument = 11,
    deliver = 12
};

/** The highest request kind there is. */
inline constexpr std::uint8_t lastRequestKind = 12;
static_assert (lastRequestKind == static_cast<std::uint8_t> (RequestKind::deliver));

/** True for a kind the session knows; a caller's byte past the last kind names none. */
constexpr bool knownRequestKind (RequestKind kind) noexcept
{
    return static_cast<std::uint8_t> (kind) <= lastRequestKind;
}
} // namespace vantrel::session

#pragma once

#include <cstdint>

/** The ids of the core's messages, each defined once here, named as the catalogue names them. */
namespace vantrel::session::messageId
{
inline constexpr std::uint16_t sessionMemory = 303;
inline constexpr std::uint16_t measurementPending = 400;
inline constexpr std::uint16_t measurementReady = 401;
/** The first of the measurement reasons 2 to 9 ("stopped" to "needlesSkipped"), which follow
    it in reason order. */
inline constexpr std::uint16_t measurementReasons = 400;
inline constexpr std::uint16_t measurementCapacity = 406;
inline constexpr std::uint16_t needlesRunsTruncated = 410;
inline constexpr std::uint16_t sourceClipping = 411;
inline constexpr std::uint16_t analyzerStatus = 413;
} // namespace vantrel::session::messageId

#pragma once

#include <cstdint>

/** The ids of the core's messages, each defined once here, named as the catalogue names them. */
namespace vantrel::session::messageId
{
inline constexpr std::uint16_t machineDifferences = 8;
inline constexpr std::uint16_t cancelled = 204;
inline constexpr std::uint16_t sessionContract = 301;
inline constexpr std::uint16_t sessionRefusal = 302;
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

// The messages of the mix check's findings, in id order; the two low-end facts have ids of
// their own from before the source notes.
inline constexpr std::uint16_t loudestLowNote = 5;
inline constexpr std::uint16_t wideBass = 6;
inline constexpr std::uint16_t sourceQuiet = 414;
inline constexpr std::uint16_t sourceGainOnly = 415;
inline constexpr std::uint16_t sourceDc = 416;
inline constexpr std::uint16_t sourcePolarity = 418;
inline constexpr std::uint16_t sourceClips = 419;
inline constexpr std::uint16_t sourceClipsAt1 = 420;
inline constexpr std::uint16_t sourceClipsAt2 = 421;
inline constexpr std::uint16_t sourceClipsAt3 = 422;
inline constexpr std::uint16_t sourceClipped = 423;
inline constexpr std::uint16_t sourceDualMono = 424;
inline constexpr std::uint16_t sourceEdgeSilence = 425;
inline constexpr std::uint16_t sourceShort = 426;
inline constexpr std::uint16_t sourceLimitedClipped = 428;
inline constexpr std::uint16_t sourceLowestBand = 430;
inline constexpr std::uint16_t sourceSibilance = 432;
inline constexpr std::uint16_t sourceSibilanceAt = 433;
inline constexpr std::uint16_t sourceHum = 434;
inline constexpr std::uint16_t sourceHumWandered = 435;
inline constexpr std::uint16_t sourceLowestBandUnsure = 436;
inline constexpr std::uint16_t observationUnmeasured = 437;
inline constexpr std::uint16_t sourceDcNote = 439;
inline constexpr std::uint16_t sourceTruncatedBits = 440;
inline constexpr std::uint16_t sourceShallowMix = 441;
inline constexpr std::uint16_t sourceLimitedBus = 442;
inline constexpr std::uint16_t sourceLossy = 443;
inline constexpr std::uint16_t sourceInfraLowNote = 444;
inline constexpr std::uint16_t sourceInfraLowWarning = 445;
inline constexpr std::uint16_t sourceDcNoteStereo = 446;
inline constexpr std::uint16_t sourceDcStereo = 447;
inline constexpr std::uint16_t loudestLowEnergy = 458;
} // namespace vantrel::session::messageId

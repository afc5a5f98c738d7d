#pragma once

#include "core/analysis/AnalysisItem.h"

#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** What an analysis table shows; 7 to 13 are a master's, 3 and 4 a master's when the request
    names one, the others the source's. */
enum class AnalysisTableKind : std::uint8_t
{
    sourceLevels = 0,
    lowEndLevels = 1,
    lowEndSideShare = 2,
    momentaryLoudness = 3,
    shortTermLoudness = 4,
    clipRuns = 5,
    stereoColumns = 6,
    limiter = 7,
    cutPeaks = 8,
    masterLevelRows = 9,
    masterLevels = 10,
    masterRecord = 11,
    glue = 12,
    saturation = 13,
    ditherFloor = 14
};

/** Why a table has no rows, or 0 when they are valid. */
namespace tableStatus
{
inline constexpr std::uint8_t ready = 0;
inline constexpr std::uint8_t notYet = 1;
inline constexpr std::uint8_t notAvailable = 2;
inline constexpr std::uint8_t emptySpan = 3;
inline constexpr std::uint8_t outOfBounds = 4;
inline constexpr std::uint8_t badPoints = 5;
inline constexpr std::uint8_t keyMismatch = 6;
inline constexpr std::uint8_t overBudget = 7;
inline constexpr std::uint8_t badRequest = 8;
inline constexpr std::uint8_t analysisStopped = 9;
inline constexpr std::uint8_t floatEnvironment = 10;
} // namespace tableStatus

/** The most rows (or points) a table request may ask for. */
inline constexpr std::uint32_t tablePointLimit = 2048;

/** The slice a caller asks for. */
struct AnalysisTableRequest
{
    AnalysisTableKind kind = AnalysisTableKind::sourceLevels;
    std::uint64_t key = 0;        ///< the source key the caller saw; a master table's master key
    std::uint64_t start = 0;      ///< first frame of the span
    std::uint64_t end = 0;        ///< frame after the span
    std::uint32_t points = 512;   ///< the most rows wanted, 1..2048
    double crossover = 120.0;     ///< 120 or 150 Hz: which low-end item kinds 1 and 2 read
    double lowest = 20.0;         ///< lowest frequency, Hz (kinds 1, 2 and 14)
    double highest = 250.0;       ///< highest frequency, Hz
    std::int32_t master = 0;      ///< the master id of a master table, 0 for a source table
    std::uint8_t selector = 0;    ///< 0 or 1: which value kind 1 reads
};

/** The source a request is checked against. */
struct TableSourceFormat
{
    std::uint32_t channels = 0;
    std::uint32_t rate = 0;
    std::uint64_t frames = 0;
    std::uint64_t sourceKey = 0;
};

/** Numbers per row of a kind's table. A kind above 14 is a broken caller and stops the program. */
std::uint32_t tableColumns (AnalysisTableKind kind) noexcept;

/** The analysis item a source table of kind 0..6 reads (kinds 1 and 2 the 120 Hz low end). A kind
    above 6 is a broken caller and stops the program. */
AnalysisKind tableItemKind (AnalysisTableKind kind) noexcept;

/** True for a master's table: kinds 7 to 13, and 3 and 4 when the request names a master. */
bool isMasterTable (const AnalysisTableRequest& request) noexcept;

/** The status the request's fields alone give against the source: 0 when they are acceptable. */
std::uint8_t checkTableRequest (const AnalysisTableRequest& request, const TableSourceFormat& source) noexcept;

/** The dither settings a dither-floor table reads from the chain resolution. */
struct DitherFloorSettings
{
    std::int32_t bits = 0;
    bool ditherOn = false;
    std::uint8_t shaping = 0;     ///< 0 none, 1 two-tap, 2 nine-tap
    double sourceRate = 0.0;
    double outputRate = 0.0;      ///< the target's rate, or the source's when the target keeps it
};

/** The noise floor of the dither as `points` rows {Hz, density in dB, status} on frequencies
    spread evenly in log2 from `lowest` to `highest`: status 3 and NaN above half the output rate,
    7 and NaN for a floor that is not above 0 or a bit count outside 1..31. */
std::vector<double> ditherFloorRows (const DitherFloorSettings& settings, std::uint32_t points, double lowest,
                                     double highest) noexcept;
} // namespace vantrel::session

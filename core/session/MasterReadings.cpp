/*
 * Builds the list of readings a finished master shows from the results of its gain search.
 * masterReadings offers the candidates in display order, and masterReadingRow drops those that are
 * absent or not finite and packs the rest without gaps.
 */
#include "core/session/MasterReadings.h"

#include "core/chain/LoudnessModes.h"
#include "core/messages/MessageIds.h"

#include <cmath>

namespace vantrel::session
{
void masterReadingRow (MasterReadings& readings, std::uint8_t code, const HeadlineReading& value, MessageUnit unit,
                       SignStyle sign) noexcept
{
    // A dropped reading leaves no empty row and reports nothing to the caller.
    if (value.valid == 0 || ! std::isfinite (value.value) || readings.count >= MasterReadings::capacity)
        return;
    const std::uint8_t decimals = unit != MessageUnit::none ? 1 : 0;
    // Rows are packed, so a row's place does not tell its reading. When the loudness range is
    // missing, the peak-to-loudness ratio moves up to row 2 but keeps code 3, and readers have to
    // go by the code.
    MasterReadingRow& row = readings.rows[readings.count++];
    row.code = code;
    row.message = makeMessage1 (messageId::value, numberArg (value.value, unit, decimals, sign));
}

MasterReadings masterReadings (const SearchEndResults& result, std::uint32_t passes, std::uint32_t checkPasses) noexcept
{
    using H = SearchEndResults;
    // Wraps a plain number as a reading marked present, so it passes through the same finite
    // check: a NaN target still gives no row.
    const auto always = [] (double x) { return HeadlineReading { x, 1 }; };
    MasterReadings out;
    masterReadingRow (out, readingCode::integrated, result.headline[H::loudness], MessageUnit::lufs);
    masterReadingRow (out, readingCode::truePeak, result.headline[H::truePeak], MessageUnit::dbtp);
    masterReadingRow (out, readingCode::loudnessRange, result.headline[H::loudnessRange], MessageUnit::lu);
    masterReadingRow (out, readingCode::peakToLoudness, result.headline[H::peakToLoudness], MessageUnit::db);
    // With the target left out, a curve-4 master has at most eight rows.
    if (! isCurve4Mode (static_cast<config::LoudnessMode> (result.mode)))
        masterReadingRow (out, readingCode::target, always (result.target), MessageUnit::lufs);
    masterReadingRow (out, readingCode::ceiling, always (result.ceiling), MessageUnit::dbtp);
    masterReadingRow (out, readingCode::gain, result.headline[H::gainApplied], MessageUnit::db, SignStyle::explicitSign);
    masterReadingRow (out, readingCode::passes, always (static_cast<double> (passes)), MessageUnit::none);
    masterReadingRow (out, readingCode::checkPasses, always (static_cast<double> (checkPasses)), MessageUnit::none);
    return out;
}
} // namespace vantrel::session

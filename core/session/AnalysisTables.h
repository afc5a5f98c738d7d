#pragma once

#include "core/analysis/AnalysisTable.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel::session
{
struct Session;

/** A bounded, plot-ready slice of what a session knows: rows of `columns` numbers, row after
    row, that the table owns. A value; `status` 0 only when the rows are valid. */
struct AnalysisTable
{
    AnalysisTableRequest request;
    std::uint64_t sourceKey = 0;
    std::uint64_t generation = 0;  ///< the session's generation when the table was made
    std::uint64_t id = 0;          ///< the master id of a master table, the analysis key of a source table
    std::uint8_t status = tableStatus::notYet;
    std::uint8_t reason = 1;       ///< the `MeasureReason` why the table is empty or partial
    std::int32_t rate = 0;
    std::uint32_t channels = 0;
    std::uint32_t columns = 0;
    std::uint64_t total = 0;       ///< rows the span holds
    std::uint64_t rows = 0;        ///< rows returned
    std::uint8_t complete = 0;     ///< every row of the span was returned and its data is complete
    std::uint8_t cached = 0;       ///< the table came from the session's cache
    std::uint64_t samplesRead = 0;
    std::uint8_t hasMaster = 0;
    std::vector<double> values;

    /** Values × 8 + 128 when there are values, else 0. */
    std::uint64_t bytes() const noexcept { return values.empty() ? 0 : values.size() * 8 + 128; }
};

/** The session's last two computed source tables, replaced in turn. */
struct TableCache
{
    struct Entry
    {
        AnalysisTableRequest request;
        std::uint64_t itemHash = 0;
        std::uint64_t bytes = 0;
        AnalysisTable table;
    };
    std::array<Entry, 2> entries {};
    std::uint8_t turn = 0;         ///< the entry the next new table replaces

    /** Both entries' bytes and the record's own size. */
    std::uint64_t bytes() const noexcept { return entries[0].bytes + entries[1].bytes + sizeof (TableCache); }
};

/** The table a request asks for, from the session's items, its chain resolution or its cache.
    Never fails as a call: every problem is a status with a reason and no values. */
AnalysisTable sourceAnalysisTables (Session& session, const AnalysisTableRequest& request) noexcept;

/** Empties every cache entry holding a table that reads the items of this kind. */
void forgetCachedTables (Session& session, AnalysisKind kind) noexcept;
} // namespace vantrel::session

#pragma once

#include "core/analysis/AnalysisTable.h"
#include "core/messages/MeasureReason.h"
#include "core/session/MasterRecord.h"
#include "core/session/SessionReport.h"

#include <array>
#include <cstdint>
#include <memory>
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
    MeasureReason reason = MeasureReason::pending; ///< why the table is empty or partial
    std::int32_t rate = 0;
    std::uint32_t channels = 0;
    std::uint32_t columns = 0;
    std::uint64_t total = 0;       ///< rows the span holds
    std::uint64_t rows = 0;        ///< rows returned; the level spans give four per point, so values = rows x columns
    std::uint8_t complete = 0;     ///< every row of the span was returned and its data is complete
    std::uint8_t cached = 0;       ///< the table came from the session's cache
    std::uint64_t samplesRead = 0; ///< frames the level spans read from the source because no stored leaf held them
    std::vector<double> values;
    /** A copy of the master record, meaningful when `hasMaster` is set (kind 11); its views point
        into `report`'s lists. */
    MasterRecord masterRecord;
    std::uint8_t hasMaster = 0;
    /** The one-master report that owns the copy of the record's lists, while `hasMaster` is set. */
    std::unique_ptr<SessionReport> report;

    AnalysisTable() noexcept = default;
    /** Copies the fields and the values; a table with a master gets a fresh one-master report
        of its own, and its record copy is taken from that report. */
    AnalysisTable (const AnalysisTable& other);
    AnalysisTable& operator= (const AnalysisTable& other);
    AnalysisTable (AnalysisTable&& other) noexcept = default;
    AnalysisTable& operator= (AnalysisTable&& other) noexcept = default;
    ~AnalysisTable() = default;

    /** Values × 8 + 128 when there are values (else 0), plus the one-master report's bytes. */
    std::uint64_t bytes() const noexcept;

    /** Takes the master record into the table: a one-master report of it, and the record copy
        whose views point into that report. */
    void holdMaster (const MasterRecord& record);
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

/** The check and the memory estimate of a table request, before any row is made. */
struct TablePlan
{
    std::uint8_t status = tableStatus::ready;
    std::uint64_t peakBytes = 0;   ///< the most memory making the table takes at once
    std::uint64_t keptBytes = 0;   ///< what stays held once it is made (in the cache for a source table)
    std::uint64_t valueBytes = 0;  ///< the bytes of the table's numbers
};

/** Checks a request against the session and estimates its memory: a cached table costs its own
    bytes, one to compute 24 x values + 384 at its peak (with the cache record when the session has
    no cache yet). A source item that is not usable yet plans as ready with no memory; its table
    then says why from the item's state. */
TablePlan planAnalysisTable (const Session& session, const AnalysisTableRequest& request) noexcept;

/** The table a request asks for, from the session's items, its chain resolution or its cache.
    Never fails as a call: every problem is a status with a reason and no values. */
AnalysisTable sourceAnalysisTables (Session& session, const AnalysisTableRequest& request) noexcept;

/** Empties every cache entry holding a table that reads the items of this kind. */
void forgetCachedTables (Session& session, AnalysisKind kind) noexcept;
} // namespace vantrel::session

#include "core/session/AnalysisTables.h"

#include "core/chain/TargetParams.h"
#include "core/session/FloatEnvironment.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/session/Session.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace vantrel::session
{
namespace
{
constexpr std::uint64_t fnvPrime = 0x100000001b3ull;
constexpr std::uint8_t reasonUnsupported = 3;
constexpr std::uint8_t reasonNotImplemented = 8;
constexpr std::uint8_t chainStateRefused = 4;

bool sameRequest (const AnalysisTableRequest& a, const AnalysisTableRequest& b) noexcept
{
    return a.kind == b.kind && a.key == b.key && a.master == b.master && a.start == b.start && a.end == b.end
        && a.points == b.points && a.crossover == b.crossover && a.lowest == b.lowest && a.highest == b.highest
        && a.selector == b.selector;
}

/** The identity of an item's result: a table made from it is valid while this stays the same. */
std::uint64_t itemHash (const AnalysisItem& item) noexcept
{
    std::uint64_t h = ((item.key ^ item.frames) * fnvPrime ^ item.rowsKept) * fnvPrime;
    h = (h ^ item.state) * fnvPrime;
    h = (h ^ item.reason) * fnvPrime;
    return (h ^ item.complete) * fnvPrime;
}

const ObservationArray* findArray (const AnalysisItem& item, std::string_view name) noexcept
{
    for (std::uint64_t i = 0; item.arrays != nullptr && i < item.arrayCount; ++i)
        if (item.arrays[i].name == name)
            return item.arrays + i;
    return nullptr;
}

std::uint8_t statusOfItem (std::uint8_t state) noexcept
{
    switch (static_cast<ItemState> (state))
    {
        case ItemState::done: return tableStatus::ready;
        case ItemState::pending: return tableStatus::notYet;
        case ItemState::notRun: return tableStatus::notAvailable;
        default: return tableStatus::analysisStopped;
    }
}

/** The loudness series in the span: value r was measured once r + 1 steps of `axis[0]` frames were fed. */
void loudnessRows (AnalysisTable& t, const AnalysisItem& item, bool momentary) noexcept
{
    const ObservationArray* values = findArray (item, momentary ? "momentary" : "shortTerm");
    const ObservationArray* reasons = findArray (item, momentary ? "momentaryReasons" : "shortTermReasons");
    if (values == nullptr || reasons == nullptr || values->axis[0] == 0 || values->values == nullptr || reasons->values == nullptr)
    {
        t.status = tableStatus::notAvailable;
        t.reason = reasonUnsupported;
        return;
    }
    const std::uint64_t hop = values->axis[0];
    const std::uint64_t held = std::min ({ values->rows, values->count, reasons->rows, reasons->count });
    const std::uint64_t first = t.request.start <= hop ? 0 : (t.request.start + hop - 1) / hop - 1;
    const std::uint64_t past = std::min (held, t.request.end / hop);
    const std::uint64_t inSpan = past > first ? past - first : 0;
    const std::uint64_t n = std::min<std::uint64_t> (t.request.points, inSpan);
    t.values.reserve (n * 3);
    for (std::uint64_t i = 0; i < n; ++i)
    {
        const std::uint64_t r = first + (n == 1 ? 0 : i * (inSpan - 1) / (n - 1));
        t.values.insert (t.values.end(), { static_cast<double> ((r + 1) * hop), values->values[r], reasons->values[r] });
    }
    t.total = inSpan;
    t.rows = n;
    t.complete = values->complete != 0 && n == inSpan ? 1 : 0;
}

void ditherRows (AnalysisTable& t, const Session& s) noexcept
{
    const DitherDecision& d = s.chain.dither;
    const TargetParams target = readTargetParams (*engineTuning(), s.settings.targetIndex);
    DitherFloorSettings settings;
    settings.bits = d.bitDepth;
    settings.ditherOn = d.on;
    settings.shaping = static_cast<std::uint8_t> (d.shaping);
    settings.sourceRate = s.sampleRate;
    settings.outputRate = target.sampleRate != 0 ? static_cast<double> (target.sampleRate) : s.sampleRate;
    t.values = ditherFloorRows (settings, t.request.points, t.request.lowest, t.request.highest);
    t.total = t.rows = t.values.size() / 3;
    t.complete = 1;
}

/** The status a dither-floor table has before its rows are made. */
std::uint8_t ditherStatus (const Session& s) noexcept
{
    if (s.chain.dither.bitDepth != 0)
        return tableStatus::ready;
    if (s.chain.state == chainStateRefused)
        return tableStatus::notAvailable;
    if (s.state == 4)
        return tableStatus::analysisStopped;
    return s.channels == 0 ? tableStatus::notAvailable : tableStatus::notYet;
}

std::uint8_t reasonOfPlan (std::uint8_t status) noexcept
{
    switch (status)
    {
        case tableStatus::notYet: return 1;
        case tableStatus::analysisStopped: return 2;
        default: return reasonUnsupported;
    }
}
} // namespace

AnalysisTable sourceAnalysisTables (Session& s, const AnalysisTableRequest& request) noexcept
{
    AnalysisTable t;
    t.request = request;
    t.sourceKey = s.sourceKey;
    t.generation = s.generation;
    t.channels = s.channels;
    t.rate = s.sampleRate > 0.0 && s.sampleRate < 2147483648.0 ? static_cast<std::int32_t> (s.sampleRate) : 0;
    if (checkFloatEnvironment())
    {
        t.status = tableStatus::floatEnvironment;
        t.reason = reasonUnsupported;
        return t;
    }
    if (static_cast<std::uint8_t> (request.kind) > 14)
    {
        t.status = tableStatus::badRequest;
        t.reason = reasonUnsupported;
        return t;
    }
    t.columns = tableColumns (request.kind);
    const TableSourceFormat format { s.channels, static_cast<std::uint32_t> (t.rate), s.frames, s.sourceKey };
    t.status = checkTableRequest (request, format);

    // The master records come with the master runs; until then no master table is available.
    if (isMasterTable (request))
    {
        t.id = static_cast<std::uint64_t> (static_cast<std::uint32_t> (request.master));
        t.status = t.status == tableStatus::ready ? tableStatus::notAvailable : t.status;
        t.reason = reasonUnsupported;
        return t;
    }
    t.id = s.analysisKey;
    if (t.status == tableStatus::emptySpan)
    {
        t.reason = 0;
        t.complete = 1;
        return t;
    }
    if (t.status != tableStatus::ready)
    {
        t.reason = reasonUnsupported;
        return t;
    }

    const bool dither = request.kind == AnalysisTableKind::ditherFloor;
    const bool loudness = request.kind == AnalysisTableKind::momentaryLoudness || request.kind == AnalysisTableKind::shortTermLoudness;
    if (! dither && ! loudness)
    {
        t.status = tableStatus::notAvailable;
        t.reason = reasonNotImplemented;
        return t;
    }
    std::uint64_t hash = 0;
    const AnalysisItem* item = nullptr;
    if (dither)
    {
        t.status = ditherStatus (s);
        t.reason = t.status == tableStatus::ready ? 0 : reasonOfPlan (t.status);
    }
    else
    {
        item = &s.item (tableItemKind (request.kind));
        t.status = statusOfItem (item->state);
        t.reason = item->reason;
        hash = itemHash (*item);
    }
    if (t.status != tableStatus::ready)
        return t;

    if (s.tableCache != nullptr)
        for (const TableCache::Entry& e : s.tableCache->entries)
            if (e.request.key != 0 && e.itemHash == hash && sameRequest (e.request, request))
            {
                AnalysisTable copy = e.table;
                copy.cached = 1;
                copy.generation = s.generation;
                return copy;
            }

    const std::uint64_t valueBytes = static_cast<std::uint64_t> (request.points) * t.columns * 8;
    RequestVerdict budget;
    budget.extraMemory = 3 * valueBytes + 384 + (s.tableCache == nullptr ? sizeof (TableCache) : 0);
    if ((s.checkMemoryBudget (budget).status & 0xFF) != 0)
    {
        t.status = tableStatus::overBudget;
        t.reason = 10;
        return t;
    }

    if (dither)
        ditherRows (t, s);
    else
        loudnessRows (t, *item, request.kind == AnalysisTableKind::momentaryLoudness);
    if (t.status != tableStatus::ready)
        return t;

    if (s.tableCache == nullptr)
        s.tableCache = std::make_shared<TableCache>();
    TableCache::Entry& e = s.tableCache->entries[s.tableCache->turn];
    e.request = request;
    e.itemHash = hash;
    e.table = t;
    e.bytes = t.bytes();
    s.tableCache->turn ^= 1;
    return t;
}

void forgetCachedTables (Session& s, AnalysisKind kind) noexcept
{
    if (s.tableCache == nullptr)
        return;
    for (TableCache::Entry& e : s.tableCache->entries)
    {
        const auto k = static_cast<std::uint8_t> (e.request.kind);
        if (e.request.key != 0 && k <= 6 && tableItemKind (e.request.kind) == kind)
            e = TableCache::Entry {};
    }
}
} // namespace vantrel::session

/*
 * Turns the readings recorded for a source's analysis items into a short list of display columns.
 * The entry function wraps the item array in a small bounded reader, looks readings up by item
 * kind and name, and appends a column when the lookup succeeds, so a missing reading shortens the
 * list. Nothing sorts the result: the ascending id order comes from the order of the append calls,
 * so a new column belongs at the place its id demands. The crest columns come last and are counted
 * from an array instead of being looked up by name.
 */
#include "core/analysis/SummaryColumns.h"

#include "core/analysis/ObservationStore.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace vantrel::session
{
namespace
{
constexpr std::uint16_t valueMessage = 1;
constexpr std::uint16_t tempoConfidenceMessage = 438;
constexpr std::uint16_t firstConfidenceTerm = 123;

// Borrows the item array without owning it, so a reader must not outlive the array.
struct Reader
{
    const AnalysisItem* items;
    std::uint64_t itemCount;

    const AnalysisItem* item (AnalysisKind kind) const noexcept
    {
        // The kind doubles as the array index. With a count of 0 the pointer is not used, which
        // lets a null array through.
        const auto k = static_cast<std::uint64_t> (kind);
        return k < itemCount ? items + k : nullptr;
    }

    bool read (AnalysisKind kind, std::string_view name, double& value) const noexcept
    {
        return findReading (item (kind), name, value);
    }

    /** The reading "name[index]"; the index is one decimal digit. */
    bool readIndexed (AnalysisKind kind, std::string_view name, std::uint32_t index, double& value) const noexcept
    {
        char text[72] {};
        // 64 name characters plus "[d]" make 67, which fits the 72. A longer name is cut short,
        // and the view carries its own length, so no terminator is needed.
        const std::size_t n = std::min<std::size_t> (name.size(), 64);
        std::copy_n (name.data(), n, text);
        text[n] = '[';
        text[n + 1] = static_cast<char> ('0' + index % 10);
        text[n + 2] = ']';
        return read (kind, std::string_view (text, n + 3), value);
    }

    bool equals (AnalysisKind kind, std::string_view name, double wanted) const noexcept
    {
        // A missing reading gives false whatever value is wanted, so absence cannot pass for a
        // flag of 0.
        double v = 0.0;
        return read (kind, name, v) && v == wanted;
    }

    bool equalsIndexed (AnalysisKind kind, std::string_view name, std::uint32_t index, double wanted) const noexcept
    {
        double v = 0.0;
        return readIndexed (kind, name, index, v) && v == wanted;
    }
};

void appendNumber (SummaryColumns& columns, SummaryColumnId id, double value, MessageUnit unit, std::uint8_t decimals) noexcept
{
    appendColumn (columns, id, makeMessage1 (valueMessage, numberArg (value, unit, decimals)));
}

void appendReading (SummaryColumns& columns, const Reader& r, SummaryColumnId id, AnalysisKind kind,
                    std::string_view name, MessageUnit unit, std::uint8_t decimals) noexcept
{
    double v = 0.0;
    if (r.read (kind, name, v))
        appendNumber (columns, id, v, unit, decimals);
}

/** "eventCount[n]" of the stereo-bursts item, only when its "eventsInvalidReason[n]" is exactly 0. */
bool eventCountReading (const Reader& r, std::uint32_t n, double& value) noexcept
{
    return r.equalsIndexed (AnalysisKind::stereoBursts, "eventsInvalidReason", n, 0.0)
        && r.readIndexed (AnalysisKind::stereoBursts, "eventCount", n, value);
}

void appendCrestColumns (SummaryColumns& columns, const Reader& r) noexcept
{
    const AnalysisItem* crest = r.item (AnalysisKind::crest);
    // The array is read directly below, so the item's state has to be checked here.
    if (crest == nullptr || crest->state != ItemState::done
        || ! r.equals (AnalysisKind::crest, "invalidReason", 0.0))
        return;
    const ObservationArray* active = nullptr;
    for (std::uint64_t i = 0; crest->arrays != nullptr && i < crest->arrayCount && active == nullptr; ++i)
        if (crest->arrays[i].name == "active")
            active = crest->arrays + i;
    if (active == nullptr || active->columns != 5)
        return;
    // Rows are limited to the whole rows present: 10 rows declared with 37 values give 37 / 5 = 7.
    // With no values the five columns still appear, showing 0.
    const std::uint64_t rows = active->values == nullptr ? 0 : std::min (active->rows, active->count / 5);
    for (std::uint32_t band = 0; band < 5; ++band)
    {
        std::uint64_t n = 0;
        for (std::uint64_t row = 0; row < rows; ++row)
            n += active->values[row * 5 + band] == 1.0 ? 1 : 0;
        // Relies on the five crest ids being consecutive from 21, in the order of the array's
        // columns.
        appendNumber (columns, static_cast<SummaryColumnId> (21 + band), static_cast<double> (n), MessageUnit::none, 0);
    }
}
} // namespace

void appendColumn (SummaryColumns& columns, SummaryColumnId id, const EngineMessage& message) noexcept
{
    if (columns.count >= summaryColumnCount)
        return;
    columns.slots[columns.count].id = id;
    columns.slots[columns.count].message = message;
    ++columns.count;
}

SummaryColumns summaryColumns (const AnalysisItem* items, std::uint64_t itemCount, std::uint32_t channels) noexcept
{
    using K = AnalysisKind;
    using C = SummaryColumnId;
    using U = MessageUnit;
    const Reader r { items, items == nullptr ? 0 : itemCount };
    // Per-channel readings are taken from the first two channels at most; a count of 0 is treated
    // as 1 here.
    const std::uint32_t channelsUsed = channels <= 1 ? 1 : 2;
    SummaryColumns columns;
    double v = 0.0;

    appendReading (columns, r, C::integrated, K::loudness, "integratedLufs", U::lufs, 1);
    appendReading (columns, r, C::truePeak, K::loudness, "truePeakDb", U::dbtp, 1);
    appendReading (columns, r, C::lra, K::traces, "lraLu", U::lu, 1);
    appendReading (columns, r, C::plr, K::traces, "plrDb", U::db, 1);

    if (channels == 1)
    {
        if (r.readIndexed (K::clipRuns, "dcOffset", 0, v))
            appendNumber (columns, C::dcOffset, v, U::none, 4);
    }
    else if (channels >= 2)
    {
        if (r.readIndexed (K::clipRuns, "dcOffset", 0, v))
            appendNumber (columns, C::dcOffsetLeft, v, U::none, 4);
        if (r.readIndexed (K::clipRuns, "dcOffset", 1, v))
            appendNumber (columns, C::dcOffsetRight, v, U::none, 4);
    }

    appendReading (columns, r, C::lowestBand, K::lowEnd120, "lowestOccupiedHz", U::hz, 1);

    bool anyBits = false;
    double bits = 0.0;
    for (std::uint32_t i = 0; i < channelsUsed; ++i)
        if (r.readIndexed (K::forensics, "grid.minExactPcmBits", i, v))
        {
            // The first value found is taken as it is and later ones can only raise it: 16 and 24
            // bits show 24.
            bits = anyBits ? std::max (bits, v) : v;
            anyBits = true;
        }
    if (anyBits)
        appendNumber (columns, C::pcmBits, bits, U::none, 0);

    if (channels > 1)
        appendReading (columns, r, C::correlation, K::stereo, "correlation", U::none, 2);

    if (eventCountReading (r, 0, v))
        appendNumber (columns, C::burstsMid, v, U::none, 0);
    if (r.equals (K::stereoBursts, "sideAbsent", 0.0) && eventCountReading (r, 1, v))
        appendNumber (columns, C::burstsSide, v, U::none, 0);

    for (std::uint32_t j = 0; j < channelsUsed; ++j)
        if (r.equalsIndexed (K::hum, "valid", j, 1.0) && r.equalsIndexed (K::hum, "fundamentalObserved", j, 1.0)
            && r.readIndexed (K::hum, "fundamentalHz", j, v))
        {
            // The first channel with a valid, observed hum supplies the column; stopping here
            // keeps the id from appearing twice.
            appendNumber (columns, C::hum, v, U::hz, 1);
            break;
        }

    if (r.read (K::tempo, "headlineBpm", v) && v > 0.0)
        appendNumber (columns, C::tempo, v, U::bpm, 0);
    // The exact comparison comes before the cast because converting a NaN or an out-of-range
    // double to int is undefined. Label 2 gives term 123 + 2 = 125.
    if (r.read (K::tempo, "headlineLabel", v) && (v == 0.0 || v == 1.0 || v == 2.0 || v == 3.0))
        appendColumn (columns, C::tempoConfidence,
                      makeMessage1 (tempoConfidenceMessage, termArg (static_cast<std::uint16_t> (firstConfidenceTerm + static_cast<int> (v)))));

    appendReading (columns, r, C::clipRuns, K::clipRuns, "runCount", U::none, 0);

    // Both run figures or neither: a channel missing either leaves the sum and the longest unknown.
    bool runsWhole = channels != 0;
    double longest = 0.0;
    double clipped = 0.0;
    for (std::uint32_t j = 0; runsWhole && j < channels && j < channelsUsed; ++j)
    {
        double run = 0.0;
        double samples = 0.0;
        runsWhole = r.readIndexed (K::clipRuns, "longestRun", j, run) && r.readIndexed (K::clipRuns, "clippedSamples", j, samples);
        // The longest run is the maximum over the channels while the clipped samples add up: runs
        // of 4 and 9 with 10 and 30 samples show 9 and 40.
        longest = j == 0 ? run : std::max (longest, run);
        clipped += samples;
    }
    if (runsWhole)
    {
        appendNumber (columns, C::longestRun, longest, U::none, 0);
        appendNumber (columns, C::clippedSamples, clipped, U::none, 0);
    }

    appendReading (columns, r, C::samplePeak, K::clipRuns, "samplePeakDb", U::dbfs, 1);
    if (r.read (K::lowEnd120, "lowSideFraction", v))
        appendNumber (columns, C::lowSide, v * 100.0, U::percent, 0);
    appendReading (columns, r, C::stereoWindows, K::stereo, "columns", U::none, 0);
    appendCrestColumns (columns, r);
    return columns;
}
} // namespace vantrel::session

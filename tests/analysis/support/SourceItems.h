#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/analysis/FindingContext.h"
#include "core/analysis/ObservationStore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vantrel::session::testing
{
/** The analysis items of a made-up source, each done and holding what a test records in it: the
    grading context without the session. Every item has a store of its own with room for 4096
    numbers of arrays. */
class SourceItems
{
public:
    explicit SourceItems (std::uint64_t count = analysisKindCount)
        : itemCount (count)
    {
        for (std::size_t k = 0; k < analysisKindCount; ++k)
        {
            stores[k] = std::make_unique<ObservationStore>();
            pools[k].assign (4096, 0.0);
            stores[k]->pool = pools[k].data();
            stores[k]->poolCapacity = pools[k].size();
            items[k].kind = static_cast<AnalysisKind> (k);
            items[k].state = ItemState::done;
            items[k].reason = MeasureReason::none;
        }
    }

    /** Records a reading in the item of `kind`; valid exactly when `reason` is 0. */
    SourceItems& reading (AnalysisKind kind, std::string_view name, double value, int index = -1, std::uint8_t reason = 0)
    {
        recordObservation (*stores[index_ (kind)], name, value, index, static_cast<MeasureReason> (reason), 0);
        return *this;
    }

    /** Records an array of `rows` rows in the item of `kind` from numbers given row after row. */
    SourceItems& array (AnalysisKind kind, std::string_view name, std::uint32_t columns, const std::vector<double>& numbers)
    {
        const std::uint64_t rows = numbers.size() / columns;
        const std::uint64_t axis[4] {};
        double* values = recordArray (*stores[index_ (kind)], name, columns, rows, rows, 1, axis);
        for (std::size_t i = 0; values != nullptr && i < rows * columns; ++i)
            values[i] = numbers[i];
        return *this;
    }

    /** Sets an item's state and reason. */
    SourceItems& state (AnalysisKind kind, ItemState s, std::uint8_t reason)
    {
        items[index_ (kind)].state = s;
        items[index_ (kind)].reason = static_cast<MeasureReason> (reason);
        return *this;
    }

    /** A context over the items (the built-in tuning, both stages off) for a source of this format. */
    FindingContext context (std::uint32_t channels = 2, std::uint32_t sampleRate = 48000, std::uint64_t frames = 48000 * 60,
                            std::uint32_t bitDepth = 24)
    {
        for (std::size_t k = 0; k < analysisKindCount; ++k)
        {
            items[k].readings = stores[k]->readings;
            items[k].readingCount = stores[k]->count;
            items[k].arrays = stores[k]->arrays;
            items[k].arrayCount = stores[k]->arrayCount;
        }
        FindingContext c;
        c.items = items.data();
        c.itemCount = itemCount;
        c.channels = channels;
        c.sampleRate = sampleRate;
        c.frames = frames;
        c.bitDepth = bitDepth;
        return c;
    }

private:
    static std::size_t index_ (AnalysisKind kind) { return static_cast<std::size_t> (kind); }

    std::uint64_t itemCount;
    std::array<AnalysisItem, analysisKindCount> items {};
    std::array<std::unique_ptr<ObservationStore>, analysisKindCount> stores;
    std::array<std::vector<double>, analysisKindCount> pools;
};
} // namespace vantrel::session::testing

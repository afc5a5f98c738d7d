#pragma once

#include <cstdint>
#include <vector>

namespace tamblet::brimvale
{
/** What a project store tells of the writes it could not make when they were asked for. */
struct StoreDelay
{
    enum class Kind : std::uint8_t
    {
        /** Another program holds the database: the writes wait and are tried again. */
        waiting,
        /** Every write that waited is in the database now. */
        caughtUp,
        /** The writes were given up: the project was left while they waited, or the database
            refused them for another reason than being busy. */
        lost,
    };

    Kind kind = Kind::waiting;
    /** The masters whose rows the writes hold, by number, each once, in the order asked. */
    std::vector<std::int32_t> masters;
    /** The project's own rows (its place, view, wishes, notes or the source's measurement) are
        among them. */
    bool project = false;

    /** Nothing is concerned. */
    bool empty() const noexcept { return masters.empty() && ! project; }
};
} // namespace tamblet::brimvale

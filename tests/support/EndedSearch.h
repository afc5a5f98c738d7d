#pragma once

#include "core/engine/GainSearch.h"

#include <cstdint>
#include <memory>

namespace endedsearch
{
/** A gain search that ended with `status` (the last totals' end code) after `rows` probes, its
    landed figures finite: 6.5 dB of gain, -1.2 dB of offset, -14.02 LUFS, -0.02 LU of
    distance. Its probe rows are the caller's to fill. */
inline std::unique_ptr<vantrel::session::GainSearch> endedSearch (std::int32_t status, std::int32_t rows)
{
    auto s = std::make_unique<vantrel::session::GainSearch>();
    s->rowCount = rows;
    s->last.rowCount = rows;
    s->last.status = status;
    s->last.finished = 1;
    s->last.gainDb = 6.5;
    s->last.offsetDb = -1.2;
    s->last.finalLoudness = -14.02;
    s->last.finalDistance = -0.02;
    return s;
}
} // namespace endedsearch

#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/desk/ListenMode.h"
#include "core/measure/Measurer.h"
#include "core/measure/StreamingService.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tamblet::brimvale
{
/** What a block's gain is judged by: its integrated loudness and true peak, each when known. */
struct HeardLevels
{
    std::optional<double> integratedLufs;
    std::optional<double> truePeakDbtp;
};

/** The gain in dB for a block heard in a mode: none → 0; a platform → the gain that service
    applies to `b` when given, else to `a` (0 when that loudness is unknown, or no service of
    `services` has the platform's key); matched → min(a − b, 0) when both loudnesses are known,
    so that a louder master is turned down to the original and a quieter one never raised,
    else 0. */
double listenGainFor (ListenMode mode, const std::vector<StreamingService>& services, const HeardLevels& a,
                      const std::optional<HeardLevels>& b);

/** The gain in dB the player applies to block `number` (0 the original) in the desk's listen
    mode, judged against the original's measurement (taken as unknown with `ignoreOriginal`).
    None without the original's measurement, and for a master that is not made and measured. */
std::optional<double> listenGainDb (const Desk& desk, const std::vector<StreamingService>& services,
                                    const std::optional<Measured>& original, bool ignoreOriginal, std::int32_t number);
} // namespace tamblet::brimvale

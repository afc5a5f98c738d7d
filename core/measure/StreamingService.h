#pragma once

#include "core/measure/LoudnessReport.h"
#include "core/measure/NormalizationPolicy.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet
{
/** A service's row of the built-in targets document. */
struct TargetRow
{
    double lufs = 0.0; ///< target loudness
    double tp = 0.0;   ///< true-peak ceiling, dBTP
};

/** One streaming service: its key, display name, target row and shared policy. */
struct StreamingService
{
    std::string key;
    std::string name;
    TargetRow row;
    std::shared_ptr<const NormalizationPolicy> policy;
};

/** One service's treatment of a track. */
struct Verdict
{
    std::string key;
    std::string name;
    double targetLufs = 0.0;
    double deltaDb = 0.0;
    double gainDb = 0.0;
    double playedLufs = 0.0;
    Upward upward = Upward::notNeeded;
};

/** Finds a target row by key. */
using TargetLookup = std::function<std::optional<TargetRow> (std::string_view key)>;

/** The nine services in their fixed order, their rows taken through `lookup`. Throws
    std::runtime_error naming the key when the targets document lacks a service's row. */
std::vector<StreamingService> bindStreamingServices (const TargetLookup& lookup);

/** Every service's verdict for a report; empty when the report has no integrated loudness. */
std::vector<Verdict> verdictsFor (const std::vector<StreamingService>& services, const LoudnessReport& report);
} // namespace tamblet

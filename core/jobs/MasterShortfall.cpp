/*
 * Works out how far a finished master lies below the level it aimed at, and picks words for it
 * from the master's own readings. shortfallNote asks shortfallLu first, so text comes back only
 * for a master that falls short.
 */
#include "core/jobs/MasterShortfall.h"

#include "core/jobs/TargetCatalogue.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace tamblet::brimvale
{
namespace
{
namespace vs = vantrel::session;

/** The Integrated reading's index among a master's readings. */
constexpr int integratedReading = 5;

std::optional<double> aimedLufs (const MasterResult& result)
{
    // A ceiling that is present but not finite is passed over, and the next source decides.
    if (result.rule4.has_value() && result.rule4->ceilingLufs.has_value() && std::isfinite (*result.rule4->ceilingLufs))
        return result.rule4->ceilingLufs;
    // A mode's target is the level of the row the modes share, which none of them aims at.
    if (const std::optional<double> upTo = vs::TargetCatalogue::instance().curve4Value (result.targetKey))
        return upTo;
    if (std::isfinite (result.targetLufs))
        return result.targetLufs;
    return std::nullopt;
}

double tenths (double value)
{
    return std::round (value * 10.0) / 10.0;
}
} // namespace

std::optional<double> shortfallLu (const MasterResult& result)
{
    const std::optional<double> aim = aimedLufs (result);
    const double tolerance = vs::TargetCatalogue::instance().configuration().tuning.landing.toleranceLu;
    if (! aim.has_value() || ! std::isfinite (*aim) || ! std::isfinite (result.integratedLufs) || ! std::isfinite (tolerance))
        return std::nullopt;
    // Each figure is rounded before the subtraction: an aim of -9.5 and a loudness of -10.26 give
    // -9.5 + 10.3 = 0.8.
    const double gap = tenths (*aim) - tenths (result.integratedLufs);
    // The 1e-9 absorbs binary rounding error, so a gap equal to the tolerance still counts as
    // landed. A master louder than its aim has a negative gap and also returns none.
    if (! (gap > tolerance + 1e-9))
        return std::nullopt;
    return gap;
}

std::string shortfallNote (const MasterResult& result)
{
    if (! shortfallLu (result).has_value())
        return {};
    const auto note = std::find_if (result.readings.begin(), result.readings.end(),
                                    [] (const vs::HelpNote& n) { return n.kind == integratedReading; });
    if (note == result.readings.end())
        return {};
    std::vector<std::string_view> lines;
    std::string_view detail = note->detail;
    while (! detail.empty())
    {
        const std::size_t end = detail.find ('\n');
        if (const std::string_view line = detail.substr (0, end); ! line.empty())
            lines.push_back (line);
        detail = end == std::string_view::npos ? std::string_view() : detail.substr (end + 1);
    }
    std::string text;
    // Comparing i + 1 avoids the unsigned wrap of size() - 1 on an empty list; a single line
    // yields empty text.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        text += (text.empty() ? "" : "\n") + std::string (lines[i]);
    return text;
}
} // namespace tamblet::brimvale

/*
 * Joins a fixed table of services, each with its normalisation policy, to target rows supplied by
 * the caller, then runs a track's levels through each policy to get one verdict per service.
 * Binding comes first; its result can serve any number of reports, and the table's order carries
 * through to the verdicts.
 */
#include "core/measure/StreamingService.h"

#include <limits>
#include <stdexcept>

namespace tamblet
{
namespace
{
struct ServiceEntry
{
    const char* key;
    const char* name;
    std::shared_ptr<const NormalizationPolicy> policy;
};

// Built on the first call and kept for the life of the program, so bound services share its policy
// objects.
const std::vector<ServiceEntry>& serviceTable()
{
    // The services that never raise share one policy object, as do the two unknown ones; a
    // policy's ceiling is its own, not the row's (Spotify Loud limits at −1 while its row says −2).
    static const std::vector<ServiceEntry> table = [] {
        const auto never = std::make_shared<const NeverRaises>();
        const auto unknown = std::make_shared<const RaiseUnknown>();
        return std::vector<ServiceEntry> {
            { "spotify", "Spotify", std::make_shared<const RaisesWithinHeadroom> (-1.0) },
            { "spotifyLoud", "Spotify Loud", std::make_shared<const RaisesWithLimiter> (-1.0) },
            { "youtube", "YouTube", never },
            { "youtubeMusic", "YouTube Music", never },
            { "appleMusic", "Apple Music", std::make_shared<const RaisesWithinHeadroom> (-1.0) },
            { "tidal", "Tidal", never },
            { "amazon", "Amazon", never },
            { "deezer", "Deezer", unknown },
            { "soundcloud", "SoundCloud", unknown },
        };
    }();
    return table;
}
} // namespace

std::vector<StreamingService> bindStreamingServices (const TargetLookup& lookup)
{
    std::vector<StreamingService> services;
    for (const auto& entry : serviceTable())
    {
        const auto row = lookup (entry.key);
        // One missing row fails the whole binding, so callers never get a shortened list.
        if (! row)
            throw std::runtime_error (std::string ("the targets table has no row '") + entry.key + "'");
        services.push_back ({ entry.key, entry.name, *row, entry.policy });
    }
    return services;
}

std::vector<Verdict> verdictsFor (const std::vector<StreamingService>& services, const LoudnessReport& report)
{
    std::vector<Verdict> verdicts;
    if (! report.integratedLufs)
        return verdicts;
    // A missing true peak becomes minus infinity, below any finite ceiling, so the track still
    // gets its verdicts.
    const TrackLevels levels { *report.integratedLufs,
                               report.truePeakDbtp.value_or (-std::numeric_limits<double>::infinity()) };
    for (const auto& service : services)
    {
        // Only the row's loudness reaches the policy; the row's true-peak ceiling plays no part in
        // the verdict.
        const auto n = service.policy->verdictFor (levels, service.row.lufs);
        verdicts.push_back ({ service.key, service.name, n.targetLufs, n.deltaDb, n.gainDb, n.playedLufs, n.upward });
    }
    return verdicts;
}
} // namespace tamblet

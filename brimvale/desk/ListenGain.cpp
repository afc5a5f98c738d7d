/*
 * Works out the one decibel figure by which a block is turned up or down in playback.
 * `listenGainDb` takes the mode and the master from the desk, `listenGainFor` chooses the rule for
 * the mode, and `platformGain` leaves the verdict to the service's own policy. An unknown loudness
 * ends as 0 dB, while an unmeasured original or master ends as no value.
 */
#include "brimvale/desk/ListenGain.h"

#include <algorithm>
#include <limits>

namespace tamblet::brimvale
{
namespace
{
HeardLevels levelsOf (const Measured& measured)
{
    return { measured.report.integratedLufs, measured.report.truePeakDbtp };
}

double platformGain (ListenMode mode, const std::vector<StreamingService>& services, const HeardLevels& levels)
{
    const ListenPlatform* platform = listenPlatformOf (mode);
    if (platform == nullptr || ! levels.integratedLufs.has_value())
        return 0.0;
    const auto service = std::find_if (services.begin(), services.end(),
                                       [platform] (const StreamingService& s) { return s.key == platform->serviceKey; });
    // A service row may carry no policy; the block then keeps its own level.
    if (service == services.end() || service->policy == nullptr)
        return 0.0;
    // Without a true peak nothing limits how far a service raises the track.
    const TrackLevels track { *levels.integratedLufs, levels.truePeakDbtp.value_or (-std::numeric_limits<double>::infinity()) };
    return service->policy->verdictFor (track, service->row.lufs).gainDb;
}
} // namespace

double listenGainFor (ListenMode mode, const std::vector<StreamingService>& services, const HeardLevels& a,
                      const std::optional<HeardLevels>& b)
{
    if (mode == ListenMode::none)
        return 0.0;
    if (mode == ListenMode::matched)
    {
        if (! b.has_value() || ! a.integratedLufs.has_value() || ! b->integratedLufs.has_value())
            return 0.0;
        // With the original at -14 LUFS, a master at -9 gives -5 dB; one at -18 gives +4, which is
        // cut to 0.
        return std::min (*a.integratedLufs - *b->integratedLufs, 0.0);
    }
    return platformGain (mode, services, b.has_value() ? *b : a);
}

std::optional<double> listenGainDb (const Desk& desk, const std::vector<StreamingService>& services,
                                    const std::optional<Measured>& original, bool ignoreOriginal, std::int32_t number)
{
    if (! original.has_value())
        return std::nullopt;
    // Empty levels make every matched gain 0, but a master's platform gain stays as it was, since
    // it is judged by the master's own levels.
    const HeardLevels source = ignoreOriginal ? HeardLevels {} : levelsOf (*original);
    const ListenMode mode = desk.look().listen;
    if (number == 0)
        return listenGainFor (mode, services, source, std::nullopt);
    const Desk::Master* master = desk.find (number);
    if (master == nullptr || ! isMadeAndMeasured (*master))
        return std::nullopt;
    return listenGainFor (mode, services, source, levelsOf (*master->measured));
}
} // namespace tamblet::brimvale

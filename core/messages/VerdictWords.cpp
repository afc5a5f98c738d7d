#include "core/messages/VerdictWords.h"

#include "core/messages/NumberFormat.h"

namespace vantrel::session
{
namespace
{
// A gain below 0.05 dB prints as 0.0 at one decimal: the service changes nothing audible.
constexpr double audibleGain = 0.05;
} // namespace

const char* upwardKey (int upward) noexcept
{
    switch (upward)
    {
        case 0: return "not_needed";
        case 1: return "full";
        case 2: return "partly_by_peaks";
        case 3: return "with_limiter";
        case 4: return "never";
        default: return "unknown";
    }
}

const char* unmasteredKey (int kind) noexcept
{
    switch (kind)
    {
        case 1: return "quiet";
        case 2: return "peaks_over";
        case 3: return "clipped";
        default: return "none";
    }
}

std::string whatItDoes (double target, [[maybe_unused]] double delta, double gain, double played, int upward)
{
    const std::string quieter = formatFixed (target - played, 1) + " dB quieter";
    const std::string up = "turns it up " + formatFixed (gain, 1) + " dB";

    // The comparisons are written so that a NaN gain falls to "plays it as it is" and to the
    // turned-up form of partly_by_peaks.
    switch (upward)
    {
        case 0:
            if (-gain >= audibleGain)
                return "turns it down " + formatFixed (-gain, 1) + " dB";
            return "plays it as it is";
        case 1:
            return up;
        case 2:
            if (gain < audibleGain)
                return "no room under the peaks: plays " + quieter;
            return up + ", the peaks stop it: plays " + quieter;
        case 3:
            return up + ", its limiter takes the peaks";
        case 4:
            return "never turns it up: plays " + quieter;
        case 5:
            return "turning up not measured: may play up to " + quieter;
        default:
            return {};
    }
}
} // namespace vantrel::session

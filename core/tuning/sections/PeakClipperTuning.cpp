/*
 * Reads the peak clipper's settings, checking each number against a range and then the pairs that
 * must keep an order. The domain of the hand-set cut comes early because it bounds the manual
 * limits and one of the automatic cuts further down. Pairs whose second key must be the larger go
 * through a shared helper; pairs that run the other way are tested in place, so that the refusal
 * lands on the key that should be higher.
 */
#include "core/tuning/sections/PeakClipperTuning.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }

// Serves twice: as the limits of the domain itself, and in its place when the domain could not be
// read.
constexpr NumberBounds manualFallback = closed (0.0, 6.0);

constexpr Choice places[] { { "start", 0 }, { "limiter", 1 }, { "both", 2 } };

// Reads lower, then upper, and refuses upper when both were read and it is not above lower.
void readRisingPair (Binder& section, std::string_view lowerKey, double& lower, std::string_view upperKey, double& upper,
                     const NumberBounds& lowerBounds, const NumberBounds& upperBounds)
{
    const bool hasLower = section.readNumber (lowerKey, lower, lowerBounds);
    const bool hasUpper = section.readNumber (upperKey, upper, upperBounds);
    // Equal values are refused: 5 and 5 ms fail, 5 and 6 pass.
    if (hasLower && hasUpper && ! (upper > lower))
        section.refuse (upperKey, RefusalReason::OutOfOrder);
}
} // namespace

void bindPeakClipper (Binder& section, PeakClipperTuning& out)
{
    std::int32_t place = 0;
    section.readChoice ("place", place, places);

    const bool hasDomain = section.readPair ("manualDomain", out.manualDomain, manualFallback);
    // With a domain of 0 to 3, a manualMaxDb of 4 is refused by its reader; after a failed domain
    // the same 4 is accepted.
    const NumberBounds manual = hasDomain ? closed (out.manualDomain[0], out.manualDomain[1]) : manualFallback;

    section.readNumber ("littleNeedDb", out.littleNeedDb, closed (0.0, 24.0));
    readRisingPair (section, "shortP90Ms", out.shortP90Ms, "longP90Ms", out.longP90Ms, closed (0.0, 1000.0), closed (0.0, 1000.0));
    readRisingPair (section, "shortBassShare", out.shortBassShare, "longBassShare", out.longBassShare, closed (0.0, 1.0), closed (0.0, 1.0));

    // The short excursions are the ones with the higher peak-to-loudness ratio, so here the
    // first key read is the one that must lie above.
    const bool hasShortPlr = section.readNumber ("shortPlrDb", out.shortPlrDb, closed (0.0, 40.0));
    const bool hasLongPlr = section.readNumber ("longPlrDb", out.longPlrDb, closed (0.0, 40.0));
    // A short ratio of 14 dB over a long one of 10 passes; 10 and 10 is refused.
    if (hasShortPlr && hasLongPlr && ! (out.shortPlrDb > out.longPlrDb))
        section.refuse ("shortPlrDb", RefusalReason::OutOfOrder);

    // A clip rate of 0 would count every source as keeping the clipper busy.
    if (section.readNumber ("clippedPerMinute", out.clippedPerMinute, closed (0.0, 100000.0)) && ! (out.clippedPerMinute > 0.0))
        section.outOfRange ("clippedPerMinute");

    section.readNumber ("bassBelowHz", out.bassBelowHz, closed (20.0, 2000.0));

    const bool hasMinus = section.readNumber ("densityMinusDb", out.densityMinusDb, closed (0.0, 24.0));
    const bool hasWithin = section.readNumber ("densityWithinDb", out.densityWithinDb, closed (0.0, 24.0));
    // The first key is the larger one here too: 3 dB over 1 dB passes.
    if (hasMinus && hasWithin && ! (out.densityMinusDb > out.densityWithinDb))
        section.refuse ("densityMinusDb", RefusalReason::OutOfOrder);

    section.readNumber ("kneeDb", out.kneeDb, closed (0.0, 1.0));
    readRisingPair (section, "manualMinDb", out.manualMinDb, "manualMaxDb", out.manualMaxDb, manual, manual);
    section.readNumber ("manualStepDb", out.manualStepDb, closed (0.0, 3.0));
    // Only the lower cut is held to the manual domain. The upper one has its own limit of 12 dB,
    // so with a domain of 0 to 6 a pair of 2 and 8 passes.
    readRisingPair (section, "betweenCutDb", out.betweenCutDb, "shortCutDb", out.shortCutDb, manual, closed (0.0, 12.0));
}
} // namespace vantrel::session::config

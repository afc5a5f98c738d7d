/*
 * Runs one burst detector on the mid signal and one on the side, and pairs every stored burst with
 * what the other detector measured at its peak hop. `feed` hands each frame to detector 0 and then
 * detector 1, whose hop reports come back through `reportHop` into `takeEvent`. There `current`
 * tells which detector is speaking, so it has to be set before a detector is fed or finished. The
 * pairing is held in `partner` while a burst is open, and `storePartners` files it under the
 * burst's index once the detector has counted the burst.
 */
#include "core/analysis/StereoBurstAnalyzer.h"

#include "core/numeric/DeterministicTan.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr double pi = 3.141592653589793;

// The context is the analyser's own address, put there by `prepare`. The report is passed on
// without a detector number, which `takeEvent` reads from `current`.
void reportHop (void* context, const HopReport& report) noexcept
{
    static_cast<StereoBurstAnalyzer*> (context)->takeEvent (report);
}

/** The gain of the band at its centre, from the prewarped edges: hi^8 / (lo² + hi²)^4. */
double normaliser (double lo, double hi) noexcept
{
    const double sum = lo * lo + hi * hi;
    // Written as a negation so that a NaN edge also gives 0.
    if (! (lo > 0.0 && hi > 0.0 && sum > 0.0))
        return 0.0;
    const double hi2 = hi * hi;
    const double hi4 = hi2 * hi2;
    const double sum2 = sum * sum;
    // Edges of 1 and 3 give a sum of 10, so 3^8 / 10^4 = 0.6561; equal edges give 1/16.
    return (hi4 * hi4) / (sum2 * sum2);
}

/** The frequency in lowHz..highHz whose prewarped tangent is the edges' geometric mean, by sixty
    halvings; 0 when the edges give none. */
double centre (double lo, double hi, double lowHz, double highHz, double rate) noexcept
{
    const double target = lo > 0.0 && hi > 0.0 ? std::sqrt (lo * hi) : 0.0;
    if (! (target > 0.0))
        return 0.0;
    double a = lowHz;
    double b = highHz;
    // The tangent rises with frequency below Nyquist, so each step keeps the half that holds the
    // target. The fixed count gives the same work for every input and narrows the range by 2^60,
    // past what a double can resolve.
    for (int i = 0; i < 60; ++i)
    {
        const double m = (a + b) / 2.0;
        if (target > deterministicTan (m * pi / rate))
            a = m;
        else
            b = m;
    }
    return (a + b) / 2.0;
}

double finiteOrZero (double x) noexcept { return std::isfinite (x) ? x : 0.0; }
} // namespace

bool StereoBurstAnalyzer::prepare (double rate, std::int32_t channelCount) noexcept
{
    prepared = 0;
    if (channelCount < 1 || channelCount > 16)
        return false;
    // Planned for one channel because each detector gets a single signal; `channelCount` only
    // limits what `feed` accepts.
    const AnalysisFootprint f = planAnalysisFootprint (rate, 1, settings);
    if (! f.ok)
        return false;
    const auto capacity = static_cast<std::uint64_t> (std::max (0, settings.eventCapacity));

    sampleRate = rate;
    maxChannels = channelCount;
    for (BurstDetector& d : detectors)
    {
        d.settings = settings;
        if (! d.prepare (rate, 1))
            return false;
    }
    for (auto& store : partnerStores)
    {
        // A capacity of 0 still allocates one record, so a null pointer means only that memory
        // failed; `partnerCapacity` stays 0 and keeps that record out of use.
        store.reset (new (std::nothrow) BurstPartner[capacity == 0 ? 1 : capacity]);
        if (store == nullptr)
            return false;
    }
    partnerCapacity = capacity;

    const double lo = deterministicTan (settings.bandLowHz * pi / rate);
    const double hi = deterministicTan (settings.bandHighHz * pi / rate);
    bandNormaliser = finiteOrZero (normaliser (lo, hi));
    bandCentreHz = finiteOrZero (centre (lo, hi, settings.bandLowHz, settings.bandHighHz, rate));

    prepared = 1;
    finished = 0;
    channels = 0;
    current = 0;
    framesFed = 0;
    for (std::int32_t d = 0; d < 2; ++d)
    {
        detectors[d].reset();
        detectors[d].report = reportHop;
        detectors[d].reportContext = this;
        std::fill_n (partnerStores[d].get(), capacity, BurstPartner {});
        latest[d] = partner[d] = BurstPartner {};
        // −1 means that no peak is waiting for the other detector's report.
        peakSample[d] = -1;
        written[d] = 0;
        silentHops[d] = 0;
    }
    return true;
}

bool StereoBurstAnalyzer::feed (const float* const* channelPointers, std::int32_t channelCount, std::int32_t count) noexcept
{
    if (prepared == 0 || finished != 0 || channelPointers == nullptr || channelCount <= 0 || channelCount > maxChannels
        || count < 0 || (channels != 0 && channelCount != channels))
        return false;
    // Every channel pointer must be present, although only the first two are read.
    for (std::int32_t c = 0; c < channelCount; ++c)
        if (channelPointers[c] == nullptr)
            return false;
    // Returns before the channel count is fixed, so an empty block does not commit the analyser to
    // a layout.
    if (count == 0)
        return true;
    if (channels == 0)
        channels = channelCount;

    const float* left = channelPointers[0];
    const float* right = channelCount > 1 ? channelPointers[1] : nullptr;
    // Frames alternate between the detectors so that both report a hop before either reaches the
    // next. Feeding whole blocks in turn would let the mid run ahead, and `latest` would no longer
    // hold the hop a peak has to be matched with.
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Formed in single precision, as the source's samples are.
        const float mid = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        // Left 0.5 and right 0.25 give a mid of 0.375 and a side of 0.125.
        const float side = right != nullptr ? (left[i] - right[i]) * 0.5f : 0.0f;
        const float* midFrame = &mid;
        const float* sideFrame = &side;
        current = 0;
        if (! detectors[0].feed (&midFrame, 1, 1))
            return false;
        current = 1;
        if (! detectors[1].feed (&sideFrame, 1, 1))
            return false;
    }
    framesFed += static_cast<std::uint64_t> (count);
    return true;
}

void StereoBurstAnalyzer::finish() noexcept
{
    if (prepared == 0 || finished != 0)
        return;
    for (std::int32_t d = 0; d < 2; ++d)
    {
        current = d;
        detectors[d].finish();
        // A burst still open at the end is stored by the finishing, after its last report.
        storePartners (d);
    }
    finished = 1;
}

void StereoBurstAnalyzer::takeEvent (const HopReport& report) noexcept
{
    const std::int32_t d = current != 0 ? 1 : 0;
    const std::int32_t o = 1 - d;
    if (std::fabs (report.bandEnergy) <= 0.0)
        ++silentHops[d];

    // Dividing by the hop length turns energies into mean powers: an energy of 4.8 over 480 frames
    // becomes 0.01.
    const double frames = static_cast<double> (detectors[d].hopFrames);
    const bool perFrame = detectors[d].hopFrames > 0;
    latest[d] = { perFrame ? report.bandEnergy / frames : 0.0, perFrame ? report.baselineMedian / frames : 0.0,
                  report.baselineKnown, report.startSample };

    // The other detector's open burst peaks at this very hop: it takes this detector's values.
    if (peakSample[o] == report.startSample)
        partner[o] = latest[d];

    // This hop is the open burst's new peak: the partner is the other's report of it, if already
    // made, or else made by the other's report of this hop (the step above, on its turn).
    if (report.inBurst != 0 && report.burstPeak == report.startSample)
    {
        // Suppose both detectors report the hop at 4800, mid first. For a mid peak, the side's
        // latest hop is still an earlier one, so the partner starts empty and the side's own
        // report fills it. For a side peak, the mid's values are already in `latest` and are taken
        // at once. A later, higher peak replaces both fields.
        peakSample[d] = report.startSample;
        partner[d] = latest[o].hopFrame == report.startSample ? latest[o] : BurstPartner {};
    }

    storePartners (d);
}

void StereoBurstAnalyzer::storePartners (std::int32_t d) noexcept
{
    const BurstDetector& detector = detectors[d];
    // Bursts found beyond the detector's capacity get no partner: with room for 100 and 103 found,
    // writing stops at 100.
    const auto found = static_cast<std::int64_t> (std::min (detector.eventCapacity, detector.eventsFound));
    // If several bursts were counted since the last call, the first takes the held partner and the
    // others get empty records, which keeps partner indices equal to event indices.
    while (written[d] < found)
    {
        if (static_cast<std::uint64_t> (written[d]) < partnerCapacity)
            partnerStores[d][written[d]] = partner[d];
        ++written[d];
        partner[d] = BurstPartner {};
        peakSample[d] = -1;
    }
}

BurstPartner StereoBurstAnalyzer::partnerOf (std::int32_t d, std::uint64_t event) const noexcept
{
    // An index whose partner has not been written yet gives the same empty record as one out of
    // range.
    if (d < 0 || d > 1 || partnerStores[d] == nullptr || event >= partnerCapacity
        || event >= static_cast<std::uint64_t> (written[d]))
        return {};
    return partnerStores[d][event];
}
} // namespace vantrel::session

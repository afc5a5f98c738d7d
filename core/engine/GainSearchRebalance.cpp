#include "core/chain/ModeLaws.h"
#include "core/engine/GainSearch.h"
#include "core/engine/MasterEngine.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// The stage-share rebalancing between two probes: the glue, the saturation and the peak cut are
// moved towards the shares of the total reduction the plan gives them, so that the limiter only
// does its own share of the work; and the cut calibration that the rebalancing starts from.
namespace vantrel::session
{
namespace
{
constexpr double unbounded = GainSearch::inf;
// A setting moves only when the move is larger than this: smaller moves are lost in the
// measurement's own noise and would spend a probe for nothing.
constexpr double leastMixMove = 0.02;
constexpr double leastDriveMove = 0.1;
constexpr double leastCutMove = 0.1;
constexpr int mostHalvings = 40;

double decibels (double ratio) noexcept { return 20.0 * portableLog10 (ratio); }
double gainOf (double db) noexcept { return portableExp10 (db / 20.0); }
double orZero (double x) noexcept { return std::isnan (x) ? 0.0 : x; }
bool set (double share) noexcept { return ! std::isnan (share); }

/** What a saturation setting would do, by the chain's estimate from the last pass. */
struct Estimate
{
    bool ok = false;
    double reductionDb = 0.0;
    double gainChangeDb = 0.0;
    double peakChangeDb = 0.0;
};

/** The chain's estimate at share `share` of the loud part for the saturation of `stages` at
    another mix and drive. */
Estimate estimateAt (const MasterEngine* engine, double share, const StageSettings& stages, double mix, double drive) noexcept
{
    Estimate e;
    if (engine == nullptr)
        return e;
    SaturationBlock candidate = stages.saturation;
    candidate.mix = static_cast<float> (mix);
    candidate.liftDb = static_cast<float> (drive);
    e.ok = engine->chain.estimateSaturationChange (share, candidate, e.reductionDb, e.gainChangeDb, e.peakChangeDb)
           && std::isfinite (e.reductionDb) && std::isfinite (e.gainChangeDb) && std::isfinite (e.peakChangeDb);
    return e;
}

/** Bisects x in lo..hi so that `reductionAt (x)` meets `aim`, the reduction growing with x. False
    when an estimate on the way fails. */
template <typename Reduction>
bool bisect (double lo, double hi, double aim, Reduction reductionAt, double& x) noexcept
{
    for (int i = 0; i < mostHalvings; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        const Estimate e = reductionAt (mid);
        if (! e.ok)
            return false;
        (e.reductionDb < aim ? lo : hi) = mid;
    }
    x = 0.5 * (lo + hi);
    return true;
}
} // namespace

bool GainSearch::rebalanceShares (const ProbeRow& row, std::int32_t mode, double& gainCorrectionDb) noexcept
{
    RebalanceState& r = rebalance;
    rebalanceAgain = 0;
    r.settled = {};
    r.clipperDriven = 0;
    r.failed = 0;
    if (! mayRebalance())
        return false;

    StageSettings next = stages;
    const SearchSettings& a = settings;
    const ProcessingChain* chain = engine != nullptr ? &engine->chain : nullptr;

    // The probe as it was measured.
    const bool glueOn = next.glueRouting.glueBypassed == 0;
    const bool saturationOn = chain != nullptr && chain->layout.saturation != 0 && next.saturationBypassed == 0;
    const bool clipperDecides = chain != nullptr && chain->layout.truePeak != 0 && next.peakClipper.bypass == 0;
    const double gw = std::isfinite (r.glueWetP95) ? std::max (0.0, r.glueWetP95) : 0.0;
    const double glueMix = next.glueRouting.glueMix;
    const double g = glueOn ? orZero (mixedReductionDb (gw, glueMix)) : 0.0;
    const double saturationShareSet = a.saturationShareHand;
    double s = 0.0;
    SaturationReading reading;
    if (saturationOn && set (saturationShareSet) && chain->saturationReading (saturationShareSet, reading)
        && reading.linearGain > 0.0 && reading.medianRatio > 0.0)
        s = std::max (0.0, orZero (decibels (reading.linearGain / reading.medianRatio)));
    const double ownP95 = std::max (0.0, orZero (r.limiterOwnP95));
    const double c = std::max (0.0, orZero (clipperDecides ? engine->clipperCutP95Db() : r.limiterOwnP95));
    const double q = std::isfinite (r.limiterTotalP95) ? std::max (0.0, r.limiterTotalP95) : 0.0;
    double& cutDepth = clipperDecides ? next.peakClipper.betweenCutDb : next.peakClipper.cutDb;
    const double u = cutDepth;
    const bool cutValid = std::isfinite (u) && u >= 0.0;
    if (clipperDecides && std::isnan (next.peakClipper.expectedInputTruePeakDbTp))
        mode = 1;

    // How far the probe is from the aim, and what the limiter must do.
    const double L = row.loudness;
    const double M = std::isfinite (L) ? std::clamp (a.aim - L, -6.0, 6.0) : 0.0;
    const double D = std::isfinite (L) ? std::abs (a.aim - L) : 0.0;
    const bool capInForce = std::isfinite (a.statisticCap) && capped != 0;
    const bool far = ! capInForce && D > 1.0;
    const bool veryFar = ! capInForce && D > 6.0;
    const double P = capInForce ? a.statisticCap : q > 0.05 ? std::max (0.0, M + q) : q;

    // The planned shares, scaled down when they ask for more than the whole.
    std::array<double, 3> share { a.glueShareHand, a.saturationShareHand, a.cutShareHand };
    double T = 0.0;
    for (double& x : share)
        if (set (x))
            T += (x = std::clamp (x, 0.0, 1.0));
    if (T > 1.0)
        for (double& x : share)
            x /= T;
    const bool complete = T >= 0.95;

    // What each stage can still give: the glue its wet reduction, the saturation its room at
    // full mix (or its estimate at the drive it may reach), the cut up to its cap.
    const double k = next.saturation.mix;
    double room = unbounded;
    if (k > 0.01)
    {
        const double x = (gainOf (-s) - (1.0 - k)) / k;
        room = x > 0.0 ? -decibels (std::min (1.0, x)) : 40.0;
    }
    const double d = next.saturation.liftDb;
    const double driveCap = a.steeredDriveDb;
    const double d1 = std::isfinite (driveCap) ? std::max (d, std::min (driveCap, d + 6.0)) : d;
    bool estimated = false;
    if (saturationOn && set (saturationShareSet))
        if (const Estimate e = estimateAt (engine, saturationShareSet, next, 1.0, d1); e.ok)
        {
            room = e.reductionDb;
            estimated = true;
        }
    const double cutRoom = cutValid ? std::max (0.0, a.manualClipMaxDb + c - u) : 0.0;
    std::array<double, 3> reachable { gw, room, cutRoom };
    const std::array<double, 3> achieved { g, s, c };

    // The total reduction the shares divide.
    double K = (clipperDecides ? ownP95 : 0.0) + P;
    for (int i = 0; i < 3; ++i)
        if (! set (share[(size_t) i]))
            K += achieved[(size_t) i];
    double J = 0.0;
    if (capInForce)
    {
        // A stage that cannot reach its share is held at what it can reach, and the others
        // divide the rest.
        std::array<bool, 3> locked {};
        for (int round = 0; round < 4; ++round)
        {
            double fixed = 0.0, open = 0.0;
            for (int i = 0; i < 3; ++i)
                if (locked[(size_t) i])
                    fixed += reachable[(size_t) i];
                else if (set (share[(size_t) i]))
                    open += share[(size_t) i];
            J = (K + fixed) / std::max (0.05, 1.0 - open);
            if (complete)
                break;
            bool newly = false;
            for (int i = 0; i < 3; ++i)
                if (! locked[(size_t) i] && set (share[(size_t) i]) && reachable[(size_t) i] < J * share[(size_t) i])
                    locked[(size_t) i] = newly = true;
            if (! newly)
                break;
        }
    }
    else
    {
        const double overshoot = std::isnan (row.truePeak) ? 0.0 : row.truePeak + M - a.ceiling;
        const double X = q > 0.05 ? M + q : std::min (q, overshoot);
        J = K - P + X;
        for (int i = 0; i < 3; ++i)
            if (set (share[(size_t) i]))
                J += achieved[(size_t) i];
    }
    if (! (J > 0.05))
        J = 0.0;
    const bool idle = J == 0.0 && q > 0.05;

    // One scale for every share, so that a stage short of its share lowers all of them alike.
    double w = 1.0;
    if (complete && J > 0.0)
    {
        if (estimated && std::isfinite (driveCap) && driveCap > d1 + 0.05)
            if (const Estimate e = estimateAt (engine, saturationShareSet, next, 1.0, driveCap); e.ok)
                reachable[1] = e.reductionDb;
        for (int i = 0; i < 3; ++i)
        {
            const double want = J * share[(size_t) i];
            if (set (share[(size_t) i]) && reachable[(size_t) i] > 0.05 && reachable[(size_t) i] < want)
                w = std::min (w, reachable[(size_t) i] / want);
        }
    }
    std::array<double, 3> target {};
    for (int i = 0; i < 3; ++i)
        target[(size_t) i] = J * share[(size_t) i] * w;

    const double e = std::max (0.1, 0.03 * J);
    const bool glueChecked = ! idle && ! far;
    if (set (share[0]) && glueChecked && std::abs (target[0] - g) <= e)
        r.settled[RebalanceState::glue] = RebalanceState::Settle::reached;
    if (set (share[1]) && glueChecked && std::abs (target[1] - s) <= e)
        r.settled[RebalanceState::saturation] = RebalanceState::Settle::reached;
    if (mode == 0 && cutValid && glueChecked && set (share[2]) && std::abs (target[2] - c) <= e)
        r.settled[RebalanceState::limiter] = RebalanceState::Settle::reached;

    bool changed = false;
    double correction = 0.0;
    double glueChangeDb = 0.0;
    double saturationPeakChangeDb = 0.0;
    bool glueMoved = false;

    // The glue: its mix gives the mixed reduction the share asks for.
    if (set (share[0]) && ! idle && ! veryFar && std::abs (target[0] - g) > e && glueOn)
    {
        const double m1 = mixShareFor (gw, target[0]);
        if (std::abs (m1 - glueMix) > leastMixMove)
        {
            const double mixed = mixedReductionDb (gw, m1);
            glueChangeDb = mixed - g;
            correction -= glueChangeDb;
            next.glueRouting.glueMix = m1;
            changed = glueMoved = true;
        }
        else
            r.settled[RebalanceState::glue] = RebalanceState::Settle::gaveUp;
    }

    // The saturation: its mix first, its drive once the mix is full.
    const bool hadSecant = r.secantValid != 0;
    const double x0 = r.secantMeasured, y0 = r.secantEstimated;
    r.clearSecant();
    if (set (share[1]) && ! idle && ! veryFar && saturationOn && std::abs (target[1] - s) > e)
    {
        const double t = target[1];
        double newMix = k, newDrive = d;
        bool driveSearched = false;
        if (! estimated)
        {
            const double m1 = std::isinf (room) ? 1.0 : mixShareFor (room, t);
            if (std::abs (m1 - k) > leastMixMove)
                newMix = m1;
            if (m1 >= 0.999 && std::isfinite (driveCap) && std::isfinite (room) && t - room > e && d < driveCap - 0.05)
            {
                const double proposed = room > 0.05 && d > 0.05 ? std::min (driveCap, t * d / room)
                                                                : std::min (driveCap, d + t - room);
                if (proposed > d + leastDriveMove)
                    newDrive = proposed;
            }
            if (newMix != k || newDrive != d)
            {
                next.saturation.mix = static_cast<float> (newMix);
                next.saturation.liftDb = static_cast<float> (newDrive);
                changed = true;
            }
            else
                r.settled[RebalanceState::saturation] = RebalanceState::Settle::gaveUp;
        }
        else
        {
            // A secant through the last aim corrects the estimate's own bias.
            double aim = t;
            if (hadSecant && std::abs (y0 - x0) > 0.05)
            {
                const double slope = std::clamp ((s - x0) / (y0 - x0), 0.25, 4.0);
                aim = (t - s) / slope + s;
            }
            if (! (aim >= 0.0))
                aim = 0.0;
            const Estimate full = estimateAt (engine, saturationShareSet, next, 1.0, d);
            if (! full.ok)
                r.failed = 1;
            else if (full.reductionDb > aim)
            {
                auto atMix = [&] (double x) { return estimateAt (engine, saturationShareSet, next, x, d); };
                if (! bisect (0.0, 1.0, aim, atMix, newMix))
                    r.failed = 1;
            }
            else
            {
                newMix = 1.0;
                if (d1 > d + 0.05 && aim > full.reductionDb + e)
                {
                    driveSearched = true;
                    const Estimate top = estimateAt (engine, saturationShareSet, next, 1.0, d1);
                    auto atDrive = [&] (double x) { return estimateAt (engine, saturationShareSet, next, 1.0, x); };
                    if (! top.ok)
                        r.failed = 1;
                    else if (aim >= top.reductionDb)
                        newDrive = d1;
                    else if (! bisect (d, d1, aim, atDrive, newDrive))
                        r.failed = 1;
                }
            }
            if (r.failed != 0)
                return false;
            const bool mixMoves = std::abs (newMix - k) > leastMixMove;
            const bool driveMoves = newDrive > d + leastDriveMove;
            if (mixMoves || driveMoves)
            {
                const double mixTaken = mixMoves ? newMix : k;
                const double driveTaken = driveMoves ? newDrive : d;
                if (const Estimate moved = estimateAt (engine, saturationShareSet, next, mixTaken, driveTaken); moved.ok)
                {
                    next.saturation.mix = static_cast<float> (mixTaken);
                    next.saturation.liftDb = static_cast<float> (driveTaken);
                    correction += moved.gainChangeDb;
                    saturationPeakChangeDb = moved.peakChangeDb;
                    r.secantMeasured = s;
                    r.secantEstimated = moved.reductionDb;
                    r.secantValid = 1;
                    changed = true;
                }
            }
            else if (! driveSearched)
                r.settled[RebalanceState::saturation] = RebalanceState::Settle::gaveUp;
        }
    }

    // The peak cut: the clipper first learns the peak it cuts from, then the depth follows the
    // cut's share.
    if (clipperDecides && std::isnan (next.peakClipper.expectedInputTruePeakDbTp))
    {
        const double peak = engine->clipperPeakDb();
        if (peak > -180.0)
        {
            next.peakClipper.expectedInputTruePeakDbTp = peak;
            r.clipperDriven = 1;
            r.clearSecant();
            changed = true;
        }
    }
    else if (mode == 0 && ! idle && ! veryFar && set (share[2]) && cutValid && std::abs (target[2] - c) > e)
    {
        const double t = target[2];
        const double proposed = std::clamp (c > 0.05 && u > 0.05 ? t * u / c : u + (t - c), 0.0, std::max (0.0, a.manualClipMaxDb));
        if (std::abs (proposed - u) > leastCutMove)
        {
            cutDepth = proposed;
            if (clipperDecides)
            {
                r.clipperDriven = 1;
                r.clearSecant();
            }
            changed = true;
        }
        else
            r.settled[RebalanceState::limiter] = RebalanceState::Settle::gaveUp;
    }
    if (glueMoved)
        r.clearSecant();

    if (! changed)
    {
        rebalanceAgain = far ? 1 : 0;
        return false;
    }
    // The peak the limiter's cut is measured from moves with what the stages before it changed.
    if (next.limiter.peakCut && std::isfinite (next.peakClipper.referenceDb) && std::isfinite (r.limiterPeakDb)
        && r.limiterPeakDb > -180.0)
        next.peakClipper.referenceDb = r.limiterPeakDb - row.gainDb + (saturationPeakChangeDb - glueChangeDb);
    stages = next;
    ++rebalanceCount;
    // A moved clipper changes the peak the limiter's cut stands against in a way no estimate
    // follows, so the cut's offset is measured again from a later probe.
    if (r.clipperDriven != 0)
        recalibrationPending = 1;
    gainCorrectionDb = correction;
    return true;
}

std::int32_t GainSearch::calibrateAndRebalance (bool valid) noexcept
{
    if (rowCount < 1 || rowCount > mostRows)
        return -1;
    const ProbeRow& row = rows[static_cast<std::size_t> (rowCount - 1)];
    const double cutReading = running.measurement.cutReadingDb;
    // Set up from the settings' permission together with their hand-set shares.
    const bool allowed = handShares != 0;
    const auto newestExcess = [this] { return excess[static_cast<std::size_t> (rowCount - 1)]; };
    const auto cutSettable = [this] {
        return std::isfinite (stages.peakClipper.cutDb) && std::isfinite (stages.peakClipper.referenceDb);
    };
    // The cut offset: where the limiter's cut stands against the peak before the probe's gain.
    const auto calibrate = [this, cutReading] {
        stages.peakClipper.referenceDb = cutReading - stages.secondGainDb;
    };
    const auto statisticAfterChange = [this] {
        if (capped != 0)
            statisticExcess (rowCount);
    };

    if (calibrationDone == 0 && stages.limiter.peakCut && cutSettable() && std::isfinite (cutReading) && cutReading > -180.0)
    {
        calibrate();
        calibrationDone = 1;
        if (rowCount >= settings.maxPasses)
            return end (10);
        double shift = 0.0;
        if (allowed && rebalanceFinished == 0 && valid && rebalanceShares (row, 1, shift))
        {
            statisticAfterChange();
            resetSelection();
            nextGainAfterRebalance (valid, newestExcess(), shift);
        }
        else
        {
            if (rebalance.failed != 0)
                return end (10);
            if (capped != 0 && valid)
                statisticExcess (rowCount);
            nextGain (valid);
        }
        state = GainSearchState::startProbe;
        return 0;
    }

    if (allowed && rebalanceFinished == 0)
    {
        double shift = 0.0;
        if (valid && rebalanceShares (row, 0, shift))
        {
            statisticAfterChange();
            resetSelection();
            if (rowCount >= settings.maxPasses)
                return end (10);
            nextGainAfterRebalance (valid, newestExcess(), shift);
            state = GainSearchState::startProbe;
            return 0;
        }
        if (rebalance.failed != 0)
            return end (10);
        if (! valid || rebalanceAgain == 0)
            rebalanceFinished = 1;
    }

    if (recalibrationPending != 0 && valid && cutSettable() && cutReading > -180.0)
    {
        calibrate();
        recalibrationPending = 0;
        statisticAfterChange();
        resetSelection();
        if (rowCount >= settings.maxPasses)
            return end (10);
        nextGainAfterRebalance (valid, newestExcess(), 0.0);
        state = GainSearchState::startProbe;
        return 0;
    }
    return -1;
}
} // namespace vantrel::session

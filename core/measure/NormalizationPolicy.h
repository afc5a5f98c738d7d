#pragma once

#include <memory>
#include <string>
#include <utility>

namespace tamblet
{
/** How a service raises a quieter track. */
enum class PolicyKind : int { withinHeadroom = 0, withLimiter = 1, never = 2, unknown = 3 };

/** What a service does to a track's level on the way up. */
enum class Upward : int { notNeeded = 0, full = 1, partlyByPeaks = 2, withLimiter = 3, never = 4, unknown = 5 };

/** What a policy judges: true peak −∞ when the measurement has none. */
struct TrackLevels
{
    double integratedLufs = 0.0;
    double truePeakDbtp = 0.0;
};

/** The numbers of one service's verdict. */
struct VerdictNumbers
{
    double targetLufs = 0.0;
    double deltaDb = 0.0;    ///< integrated − target
    double gainDb = 0.0;     ///< what the service applies
    double playedLufs = 0.0; ///< the loudness at which the service plays the track
    Upward upward = Upward::notNeeded;
};

/** How a streaming service raises a track quieter than its target. Immutable and shared. */
class NormalizationPolicy
{
public:
    virtual ~NormalizationPolicy() = default;

    /** The policy's kind and its ceiling in dBTP (0 when it has none). */
    virtual std::pair<PolicyKind, double> describe() const = 0;

    /** The gain for a quieter track, given the wanted gain (target − integrated, above 0). */
    virtual std::pair<double, Upward> raise (const TrackLevels& levels, double wantedDb) const = 0;

    /** A louder track is turned down to the target; a quieter one is raised by the policy. */
    VerdictNumbers verdictFor (const TrackLevels& levels, double targetLufs) const;
};

/** Never turns a quieter track up. */
class NeverRaises final : public NormalizationPolicy
{
public:
    std::pair<PolicyKind, double> describe() const override;
    std::pair<double, Upward> raise (const TrackLevels&, double) const override;
};

/** The system cannot tell how the service raises a quieter track. */
class RaiseUnknown final : public NormalizationPolicy
{
public:
    std::pair<PolicyKind, double> describe() const override;
    std::pair<double, Upward> raise (const TrackLevels&, double) const override;
};

/** Raises fully, a limiter taking the peaks above its ceiling. */
class RaisesWithLimiter final : public NormalizationPolicy
{
public:
    explicit RaisesWithLimiter (double ceilingDbtp);
    std::pair<PolicyKind, double> describe() const override;
    std::pair<double, Upward> raise (const TrackLevels& levels, double wantedDb) const override;

private:
    double ceiling;
};

/** Raises only as far as the headroom under the true peak allows. */
class RaisesWithinHeadroom final : public NormalizationPolicy
{
public:
    explicit RaisesWithinHeadroom (double ceilingDbtp);
    std::pair<PolicyKind, double> describe() const override;
    std::pair<double, Upward> raise (const TrackLevels& levels, double wantedDb) const override;

private:
    double ceiling;
};
} // namespace tamblet

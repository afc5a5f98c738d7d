/*
 * Reads the thresholds of the mix check, one sub-table per helper, and the class given to each
 * finding. Each helper first reads its values against fixed inclusive ranges, then compares those
 * that depend on each other, and puts the refusal on one key of the pair. Comparisons run only on
 * values that were read, so a failed key does not cause a second refusal at its partner. One value
 * crosses sub-tables: the doubt line is read first because the wandering-hum helper needs it.
 * Class names and slots share one key array, which both the binder and the lookup walk in the same
 * order.
 */
#include "core/tuning/sections/ObservationsTuning.h"

#include <string_view>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
constexpr IntBounds intsWithin (std::int32_t min, std::int32_t max) noexcept { return { min, true, max, true }; }

constexpr NumberBounds ratio = closed (0.0, 1.0);

// The codes have to equal the FindingClass enumerators, because bindFindingClasses casts them
// without a lookup. A change on one side alone would give findings the wrong class.
constexpr std::array<Choice, 4> classWords { { { "error", 0 }, { "warning", 1 }, { "note", 2 }, { "reading", 3 } } };

// The mix check places a reading on the ramp from a finding's start to its full point, so the
// full point must lie beyond the start. Tested only when both ends were read.
template <typename Number>
void refuseUnlessAbove (Binder& table, std::string_view key, bool hasValue, Number value, bool hasFloor, Number floor)
{
    // Equality is refused as well: a start and a full point both at 0.2 would leave a ramp of no
    // length. Writing the test as a negated "greater" also refuses a pair that cannot be ordered,
    // such as one with a NaN.
    if (hasValue && hasFloor && ! (value > floor))
        table.refuse (key, RefusalReason::OutOfOrder);
}

// A point that raises a finding's class may coincide with the start of its ramp, not precede it.
template <typename Number>
void refuseIfBelow (Binder& table, std::string_view key, bool hasValue, Number value, bool hasFloor, Number floor)
{
    // With a floor of 4, a value of 4 passes and 3 is refused.
    if (hasValue && hasFloor && value < floor)
        table.refuse (key, RefusalReason::OutOfOrder);
}

void bindClipping (Binder& t, ObservationsTuning::Clipping& out)
{
    // The share is open at 0: the reader takes 0, stores it, and this test refuses it.
    if (t.readNumber ("fullAtShareOfProgramme", out.fullAtShareOfProgramme, ratio) && ! (out.fullAtShareOfProgramme > 0.0))
        t.outOfRange ("fullAtShareOfProgramme");
}

void bindDcOffset (Binder& t, ObservationsTuning::DcOffset& out)
{
    const bool hasFrom = t.readNumber ("from", out.from, ratio);
    const bool hasFullAt = t.readNumber ("fullAt", out.fullAt, ratio);
    refuseUnlessAbove (t, "fullAt", hasFullAt, out.fullAt, hasFrom, out.from);
    // The class points are compared with each other and not with the ramp, so the class can change
    // anywhere along it. A warning from 0.02 needs an error point above 0.02.
    const bool hasWarning = t.readNumber ("warningFrom", out.warningFrom, ratio);
    const bool hasError = t.readNumber ("errorFrom", out.errorFrom, ratio);
    refuseUnlessAbove (t, "errorFrom", hasError, out.errorFrom, hasWarning, out.warningFrom);
}

void bindBitsUnused (Binder& t, ObservationsTuning::BitsUnused& out)
{
    constexpr IntBounds bits = intsWithin (1, 32);
    t.readInt ("depthBits", out.depthBits, bits);
    const bool hasFrom = t.readInt ("fromBitsShort", out.fromBitsShort, bits);
    const bool hasFullAt = t.readInt ("fullAtBitsShort", out.fullAtBitsShort, bits);
    refuseUnlessAbove (t, "fullAtBitsShort", hasFullAt, out.fullAtBitsShort, hasFrom, out.fromBitsShort);
    // The error point is held against the start of the ramp, not its full point, so it may fall in
    // mid-ramp: a start of 2, a full point of 8 and an error from 4 all pass.
    const bool hasError = t.readInt ("errorFromBitsShort", out.errorFromBitsShort, bits);
    refuseIfBelow (t, "errorFromBitsShort", hasError, out.errorFromBitsShort, hasFrom, out.fromBitsShort);
}

void bindEdgeSilence (Binder& t, ObservationsTuning::EdgeSilence& out)
{
    constexpr NumberBounds seconds = closed (0.0, 600.0);
    const bool hasFrom = t.readNumber ("fromSeconds", out.fromSeconds, seconds);
    const bool hasFullAt = t.readNumber ("fullAtSeconds", out.fullAtSeconds, seconds);
    refuseUnlessAbove (t, "fullAtSeconds", hasFullAt, out.fullAtSeconds, hasFrom, out.fromSeconds);
}

void bindHum (Binder& t, ObservationsTuning::Hum& out)
{
    constexpr NumberBounds prominence = closed (0.0, 120.0);
    // Power is at most 0 dB, so a rising ramp runs towards 0: from -70 to -50 passes, from -50 to
    // -70 is refused at the full point.
    constexpr NumberBounds power = closed (-200.0, 0.0);
    // Prominence and power are two separate ramps. Each pair is tested on its own, so a fault in
    // one does not hide a fault in the other.
    const bool hasFromProminence = t.readNumber ("fromProminenceDb", out.fromProminenceDb, prominence);
    const bool hasFullAtProminence = t.readNumber ("fullAtProminenceDb", out.fullAtProminenceDb, prominence);
    refuseUnlessAbove (t, "fullAtProminenceDb", hasFullAtProminence, out.fullAtProminenceDb, hasFromProminence, out.fromProminenceDb);
    const bool hasFromPower = t.readNumber ("fromPowerDb", out.fromPowerDb, power);
    const bool hasFullAtPower = t.readNumber ("fullAtPowerDb", out.fullAtPowerDb, power);
    refuseUnlessAbove (t, "fullAtPowerDb", hasFullAtPower, out.fullAtPowerDb, hasFromPower, out.fromPowerDb);
    t.readNumber ("warningFromSeverity", out.warningFromSeverity, ratio);
}

void bindHumWandered (Binder& t, ObservationsTuning::HumWandered& out, bool hasDoubtfulBelow, double doubtfulBelow)
{
    // The ceiling keeps a wandering hum below the doubt line, so the finding is always doubtful.
    const bool hasCeiling = t.readNumber ("confidenceCeiling", out.confidenceCeiling, ratio);
    // The roles are turned round: the doubt line is passed as the value and the ceiling as the
    // floor, while the key stays the ceiling's, since that is the key of this table. With a doubt
    // line of 0.5 a ceiling of 0.4 passes and 0.5 is refused. If the doubt line itself was not
    // read, the ceiling is checked against 0 to 1 alone.
    refuseUnlessAbove (t, "confidenceCeiling", hasDoubtfulBelow, doubtfulBelow, hasCeiling, out.confidenceCeiling);
}

void bindSpectralWall (Binder& t, ObservationsTuning::SpectralWall& out)
{
    // The drop is open at 24 dB, as the share of clipping is at 0.
    if (t.readNumber ("fullAtDropDb", out.fullAtDropDb, closed (24.0, 200.0)) && ! (out.fullAtDropDb > 24.0))
        t.outOfRange ("fullAtDropDb");
    // Both ends are fractions from 0 to 1, and the full point is the larger one: 0.1 to 0.3
    // passes, 0.3 to 0.1 does not.
    const bool hasFrom = t.readNumber ("fromFractionBelowNyquist", out.fromFractionBelowNyquist, ratio);
    const bool hasFullAt = t.readNumber ("fullAtFractionBelowNyquist", out.fullAtFractionBelowNyquist, ratio);
    refuseUnlessAbove (t, "fullAtFractionBelowNyquist", hasFullAt, out.fullAtFractionBelowNyquist, hasFrom, out.fromFractionBelowNyquist);
}

void bindInfraLow (Binder& t, ObservationsTuning::InfraLow& out)
{
    const bool hasLow = t.readNumber ("low", out.low, ratio);
    const bool hasHigh = t.readNumber ("high", out.high, ratio);
    refuseUnlessAbove (t, "high", hasHigh, out.high, hasLow, out.low);
    // The warning point is tied to low only. With low at 0.1 and high at 0.4, a warning from 0.1,
    // 0.25 or 0.6 is accepted and one from 0.05 is refused.
    const bool hasWarning = t.readNumber ("warningFrom", out.warningFrom, ratio);
    refuseIfBelow (t, "warningFrom", hasWarning, out.warningFrom, hasLow, out.low);
}

void bindWideBass (Binder& t, ObservationsTuning::WideBass& out)
{
    const bool hasSide = t.readNumber ("sideFractionAtLeast", out.sideFractionAtLeast, ratio);
    // A 0 is refused here, but hasSide stays true because the reader accepted it. The ramp test
    // below therefore still runs against 0, and a fullAt of 0 is then refused too, as out of
    // order.
    if (hasSide && ! (out.sideFractionAtLeast > 0.0))
        t.outOfRange ("sideFractionAtLeast");
    const bool hasFullAt = t.readNumber ("fullAt", out.fullAt, ratio);
    refuseUnlessAbove (t, "fullAt", hasFullAt, out.fullAt, hasSide, out.sideFractionAtLeast);
}

void bindPolarity (Binder& t, ObservationsTuning::Polarity& out)
{
    t.readNumber ("correlationBelow", out.correlationBelow, closed (-1.0, 1.0));
    t.readNumber ("rawSideFractionAbove", out.rawSideFractionAbove, ratio);
    // Full severity lies at a negative correlation; -0 counts as 0 and is refused with it.
    if (t.readNumber ("fullAtLowCorrelation", out.fullAtLowCorrelation, closed (-1.0, 0.0)) && ! (out.fullAtLowCorrelation < 0.0))
        t.outOfRange ("fullAtLowCorrelation");
}

void bindAlreadyLimited (Binder& t, ObservationsTuning::AlreadyLimited& out)
{
    constexpr NumberBounds plr = closed (0.0, 40.0);
    const bool hasBelow = t.readNumber ("plrBelowDb", out.plrBelowDb, plr);
    // For example, a start of 8 dB with a full point of 5 passes, while 5 with 8 is refused at
    // fullAtPlrDb.
    const bool hasFullAt = t.readNumber ("fullAtPlrDb", out.fullAtPlrDb, plr);
    // A lower peak-to-loudness ratio is worse, so the full point lies below the start.
    refuseUnlessAbove (t, "fullAtPlrDb", hasBelow, out.plrBelowDb, hasFullAt, out.fullAtPlrDb);
}

void bindVinylTop (Binder& t, ObservationsTuning::VinylTop& out)
{
    t.readNumber ("aboveHz", out.aboveHz, closed (1000.0, 192000.0));
}

void bindAlreadyMastered (Binder& t, ObservationsTuning::AlreadyMastered& out)
{
    // The three limits are independent measures in different units, so no order between them is
    // tested.
    t.readNumber ("aboveLufs", out.aboveLufs, closed (-120.0, 0.0));
    t.readNumber ("peakAboveDbTp", out.peakAboveDbTp, closed (-60.0, 24.0));
    t.readNumber ("plrBelowDb", out.plrBelowDb, closed (0.0, 60.0));
}
} // namespace

// Compares whole names, with case: "hum" gives slot 5, "Hum" gives nothing. Some sub-tables, such
// as vinylTop and alreadyMastered, have thresholds but no class, so their names give nothing as
// well. A caller has to test the result before using it as an index.
std::optional<std::size_t> findingClassSlot (std::string_view finding) noexcept
{
    for (std::size_t i = 0; i < findingClassKeys.size(); ++i)
        if (findingClassKeys[i] == finding)
            return i;
    return std::nullopt;
}

void bindObservations (Binder& section, ObservationsTuning& out)
{
    // Has to come before the humWandered table, which takes both this flag and the stored value.
    const bool hasDoubtfulBelow = section.readNumber ("doubtfulBelow", out.doubtfulBelow, ratio);
    section.readSection ("clipping", false, [&out] (Binder& t) { bindClipping (t, out.clipping); });
    section.readSection ("dcOffset", false, [&out] (Binder& t) { bindDcOffset (t, out.dcOffset); });
    section.readSection ("bitsUnused", false, [&out] (Binder& t) { bindBitsUnused (t, out.bitsUnused); });
    section.readSection ("edgeSilence", false, [&out] (Binder& t) { bindEdgeSilence (t, out.edgeSilence); });
    section.readSection ("hum", false, [&out] (Binder& t) { bindHum (t, out.hum); });
    // The flag is copied into the callback, while the doubt line is read through out when the
    // callback runs, so the field must not change in between.
    section.readSection ("humWandered", false,
                         [&out, hasDoubtfulBelow] (Binder& t) { bindHumWandered (t, out.humWandered, hasDoubtfulBelow, out.doubtfulBelow); });
    section.readSection ("spectralWall", false, [&out] (Binder& t) { bindSpectralWall (t, out.spectralWall); });
    section.readSection ("infraLow", false, [&out] (Binder& t) { bindInfraLow (t, out.infraLow); });
    section.readSection ("wideBass", false, [&out] (Binder& t) { bindWideBass (t, out.wideBass); });
    section.readSection ("polarity", false, [&out] (Binder& t) { bindPolarity (t, out.polarity); });
    section.readSection ("alreadyLimited", false, [&out] (Binder& t) { bindAlreadyLimited (t, out.alreadyLimited); });
    section.readSection ("vinylTop", false, [&out] (Binder& t) { bindVinylTop (t, out.vinylTop); });
    section.readSection ("alreadyMastered", false, [&out] (Binder& t) { bindAlreadyMastered (t, out.alreadyMastered); });
    section.readSection ("kinds", false, [&out] (Binder& t) { bindFindingClasses (t, out.kinds); });
    section.readSection ("sibilance", false, [&out] (Binder& t) { bindSibilance (t, out.sibilance); });
}

void bindFindingClasses (Binder& kinds, std::array<FindingClass, findingClassCount>& classes)
{
    for (std::size_t i = 0; i < findingClassKeys.size(); ++i)
    {
        // Starts again at 0 for each key, so no code carries over from the key before. As 0 means
        // error, the class is written only after a successful read; storing it regardless would
        // turn a key that failed into an error instead of keeping its class.
        std::int32_t code = 0;
        if (kinds.readChoice (findingClassKeys[i], code, classWords))
            classes[i] = static_cast<FindingClass> (code);
    }
}

// Reads the sibilance thresholds in pairs of start and full point, each tested right after its
// second read, with single values in between. The limits on the pairs are strict, so minHops and
// maxHops may not be equal either.
void bindSibilance (Binder& t, SibilanceTuning& out)
{
    constexpr IntBounds hops = intsWithin (1, 10000);
    constexpr NumberBounds overDome = closed (-60.0, 0.0);
    constexpr NumberBounds perMinute = closed (0.0, 10000.0);
    constexpr NumberBounds severity = closed (0.0, 120.0);

    const bool hasMin = t.readInt ("minHops", out.minHops, hops);
    const bool hasMax = t.readInt ("maxHops", out.maxHops, hops);
    refuseUnlessAbove (t, "maxHops", hasMax, out.maxHops, hasMin, out.minHops);
    // Both shares lie at or below 0 dB, so the full point is the one nearer 0: -20 to -8 passes.
    const bool hasFromShare = t.readNumber ("fromShareOverDomeDb", out.fromShareOverDomeDb, overDome);
    const bool hasFullAtShare = t.readNumber ("fullAtShareOverDomeDb", out.fullAtShareOverDomeDb, overDome);
    refuseUnlessAbove (t, "fullAtShareOverDomeDb", hasFullAtShare, out.fullAtShareOverDomeDb, hasFromShare, out.fromShareOverDomeDb);
    t.readNumber ("sideBelowMidDb", out.sideBelowMidDb, closed (0.0, 60.0));
    t.readNumber ("nearMonoShare", out.nearMonoShare, ratio);
    const bool hasFromRate = t.readNumber ("fromPerMinute", out.fromPerMinute, perMinute);
    const bool hasFullAtRate = t.readNumber ("fullAtPerMinute", out.fullAtPerMinute, perMinute);
    refuseUnlessAbove (t, "fullAtPerMinute", hasFullAtRate, out.fullAtPerMinute, hasFromRate, out.fromPerMinute);
    t.readInt ("periodicToleranceHops", out.periodicToleranceHops, intsWithin (0, 1000));

    // Comparison starts at the second element, so an empty list or a list of one passes. The order
    // is tested only when the whole array was read. In 2, 3, 3, 5 the element at index 2 is
    // refused, because it repeats its neighbour.
    if (t.readIntArray ("periodicMultiples", out.periodicMultiples, intsWithin (1, 64)))
        for (std::size_t i = 1; i < out.periodicMultiples.size(); ++i)
            if (! (out.periodicMultiples[i] > out.periodicMultiples[i - 1]))
            {
                t.refuseElement ("periodicMultiples", i, RefusalReason::OutOfOrder);
                // Stops at the first break, so one badly ordered list gives one refusal: 5, 4, 3
                // is refused at index 1 and not again at index 2.
                break;
            }

    const bool hasPeriodicFrom = t.readNumber ("periodicFrom", out.periodicFrom, ratio);
    const bool hasPeriodicFullAt = t.readNumber ("periodicFullAt", out.periodicFullAt, ratio);
    refuseUnlessAbove (t, "periodicFullAt", hasPeriodicFullAt, out.periodicFullAt, hasPeriodicFrom, out.periodicFrom);
    t.readNumber ("blindAtDuty", out.blindAtDuty, ratio);
    const bool hasSeverityFrom = t.readNumber ("severityFromDb", out.severityFromDb, severity);
    const bool hasSeverityFullAt = t.readNumber ("severityFullAtDb", out.severityFullAtDb, severity);
    refuseUnlessAbove (t, "severityFullAtDb", hasSeverityFullAt, out.severityFullAtDb, hasSeverityFrom, out.severityFromDb);
    t.readNumber ("excessQuantile", out.excessQuantile, ratio);
    t.readNumber ("shareQuantile", out.shareQuantile, ratio);
    t.readNumber ("sideMidQuantile", out.sideMidQuantile, ratio);
    // A count of 0 is accepted here, whereas the hop limits above start at 1.
    t.readInt ("loudestMoments", out.loudestMoments, intsWithin (0, 1000));
}
} // namespace vantrel::session::config

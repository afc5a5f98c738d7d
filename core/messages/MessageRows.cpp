/*
 * Holds the constant table that ties each message id to its key and argument descriptors, and
 * looks up rows and argument slots in it. Small constexpr helpers build descriptors and rows, so
 * the table is complete at compile time, and a static_assert checks its order before the program
 * can be built. A lookup takes two steps: a binary search turns an id into a row, then a linear
 * scan of that row turns an argument name into a slot index. The table is never written after
 * that, so threads can read it without a lock.
 */
#include "core/messages/MessageRow.h"

#include <algorithm>
#include <initializer_list>

namespace vantrel::session
{
namespace
{
// The four descriptor helpers keep the table short and fix the kind by the helper's name, so a row
// cannot give a group to an argument that is not a term. `number ("hz")` yields the name "hz", the
// kind `number` and an empty group. The name is a view, not a copy, so it must refer to text that
// lives as long as the table, as the string literals below do.
constexpr ArgDescriptor number (std::string_view name) noexcept
{
    // The values are matched by position to the members of ArgDescriptor: name, kind, group.
    // Reordering those members means changing the four helpers too.
    return { name, ArgKind::number, {} };
}

// Kept apart from `number` because the kind is part of what a row declares: counts, passes, bits
// and filter slopes are listed as integers, levels and frequencies as numbers. Row 134 uses both,
// "bits" as an integer and "rate" as a number.
constexpr ArgDescriptor integer (std::string_view name) noexcept
{
    return { name, ArgKind::integer, {} };
}

// Declares an argument of the note kind. It carries no frequency of its own, so rows that need
// both list a separate number beside it, as row 430 does with "note" and "hz".
constexpr ArgDescriptor note (std::string_view name) noexcept
{
    return { name, ArgKind::note, {} };
}

// Both parameters are strings, so swapping them would still compile: the placeholder name comes
// first, the term group second. They may be equal, as in row 7 ("platform", "platform"), or
// differ, as in row 89, where the placeholder "limit" takes a term from the group "landingLimit".
// One row can also draw on two groups: row 437 takes "name" from "observation" and "reason" from
// "measurementReason".
constexpr ArgDescriptor term (std::string_view name, std::string_view group) noexcept
{
    // This is the one helper that fills the group; the others leave it empty.
    return { name, ArgKind::term, group };
}

// Builds one row by copying the listed descriptors into the fixed array from slot 0 upwards and
// counting them. Without a list the row takes no arguments and its count stays 0, as for row 19.
// The list must not exceed `messageArgCapacity`: since the table is constexpr, a write past the
// array is not a constant expression and stops the build instead of corrupting memory at run time.
constexpr MessageRow row (std::uint16_t id, std::string_view key, std::initializer_list<ArgDescriptor> arguments = {}) noexcept
{
    // The member initialisers give defined values to everything not set below, so slots beyond the
    // list keep kind `none` with an empty name and group.
    MessageRow r;
    r.id = id;
    // Stores only a view of the key; the characters stay in the literal passed by the table.
    r.key = key;
    // `count` serves as the write position and the final total at once: the old value picks the
    // slot, then it goes up by one. For row 30 the four descriptors "cutoff", "note", "hz" and
    // "loss" land in slots 0 to 3 and `count` ends at 4.
    for (const ArgDescriptor& a : arguments)
        r.descriptors[r.count++] = a;
    return r;
}

// The array index is not the id: the numbering has gaps, so id 11 sits at index 8 and id 128
// directly follows 126. A new row goes in at its ascending place, and the 254 both here and in the
// parameter of `sortedById` grows with it. With too few rows, the leftover elements get id 0 after
// 632 and the order check fails; with too many, the initialiser does not compile. The order of the
// descriptors fixes their slots, so rearranging them within a row changes what `argumentIndex`
// returns.
constexpr std::array<MessageRow, 254> rows { {
    // General notes and labels.
    row (1, "value", { number ("value") }),
    row (2, "landingPass", { integer ("pass"), integer ("passes") }),
    row (3, "landingConverged", { integer ("passes") }),
    row (4, "pairsConsistent", { integer ("agreed"), integer ("pairs") }),
    row (5, "loudestLowNote", { note ("note") }),
    row (6, "wideBass", { number ("side") }),
    row (7, "rateAboveLimit", { number ("rate"), number ("limit"), term ("platform", "platform") }),
    row (8, "machineDifferences", { integer ("count") }),
    // Master notes: the devices' choices, the landing and the cost readings.
    row (11, "masterLandingMiss", { number ("achieved"), number ("target"), number ("gap") }),
    row (12, "masterHintSubBass", { number ("share") }),
    row (13, "masterHintPeaks", { number ("reduction") }),
    row (14, "masterHintDark", { number ("share") }),
    row (15, "masterHintDemand", { number ("gap") }),
    row (16, "masterHintGainRange", { number ("gain") }),
    row (17, "masterHintTruePeak", { number ("peak") }),
    row (18, "masterCrestSourceRate", { number ("rate") }),
    row (19, "masterCrestPending"),
    row (20, "masterCrestUnavailable"),
    row (21, "masterReportUnavailable"),
    row (22, "masterCrestDelivered", { number ("rate") }),
    row (23, "masterLandingAbove", { number ("achieved"), number ("target"), number ("gap") }),
    row (24, "masterCostShape", { number ("shift") }),
    row (25, "masterCostCrest", { number ("loss") }),
    row (26, "masterCostPumping", { number ("level") }),
    row (27, "masterCostK2Deferred"),
    row (28, "masterCostUnavailable"),
    row (29, "planWaiting", { term ("device", "device"), term ("analyzer", "analyzer"), number ("progress") }),
    row (30, "hpfNote", { number ("cutoff"), note ("note"), number ("hz"), number ("loss") }),
    row (31, "hpfBelowFloor", { number ("cutoff"), note ("note"), number ("hz"), number ("loss") }),
    row (32, "hpfTop", { number ("cutoff"), note ("note"), number ("hz") }),
    row (33, "hpfUnsure", { number ("cutoff") }),
    row (34, "hpfShort", { number ("cutoff"), number ("seconds") }),
    row (35, "hpfQuiet", { number ("cutoff") }),
    row (36, "hpfUnmeasured", { number ("cutoff") }),
    row (37, "monoBassPartial", { number ("loss") }),
    row (38, "monoBassAntiPhase", { number ("loss") }),
    row (39, "monoBassUnmeasured"),
    row (40, "hpfFloor", { number ("cutoff"), note ("note"), number ("hz"), number ("loss") }),
    row (41, "glueUnavailable", { number ("upTo") }),
    row (42, "glueTempoFallback", { number ("bpm") }),
    row (43, "glueReleaseHeld", { number ("release"), number ("asked") }),
    row (44, "masterGlue", { number ("usual"), number ("largest") }),
    row (45, "masterSaturation", { number ("largest"), number ("usual") }),
    row (46, "hpfByHand", { number ("cutoff") }),
    row (47, "hpfKept", { number ("cutoff") }),
    row (48, "hpfOff"),
    row (49, "monoBassByHand", { number ("crossover") }),
    row (50, "monoBassKept", { number ("crossover") }),
    row (51, "monoBassPartWeighed", { number ("covered"), number ("whole") }),
    row (52, "limiterShort", { number ("ceiling"), number ("cut"), number ("p90"), number ("bass"), number ("plr") }),
    row (53, "limiterBetween", { number ("ceiling"), number ("cut"), number ("p90"), number ("bass"), number ("plr") }),
    row (54, "limiterManual", { number ("ceiling"), number ("cut") }),
    row (55, "limiterNeedlesOff", { number ("ceiling") }),
    row (56, "limiterLittleNeed", { number ("ceiling"), number ("need"), number ("little") }),
    row (57, "limiterNoExcursions", { number ("ceiling") }),
    row (58, "limiterUnmeasured", { number ("ceiling") }),
    row (59, "limiterClipped", { number ("ceiling"), number ("rate") }),
    row (60, "limiterLowPlr", { number ("ceiling"), number ("plr"), number ("bound") }),
    row (61, "limiterBass", { number ("ceiling"), number ("bass") }),
    row (62, "limiterLong", { number ("ceiling"), number ("p90") }),
    row (63, "limiterNoClipper", { number ("ceiling") }),
    row (64, "limiterQuiet", { number ("ceiling") }),
    row (65, "limiterPending", { number ("ceiling") }),
    row (66, "limiterPlain", { number ("ceiling") }),
    row (67, "needlesAgainstMachine", { term ("why", "needlesWhy") }),
    row (68, "vinylCeiling", { number ("ceiling"), number ("medium") }),
    row (69, "vinylNeedles"),
    row (70, "vinylTop", { number ("hz") }),
    row (71, "ditherOn", { integer ("bits") }),
    row (72, "ditherOffByHand", { integer ("bits") }),
    row (73, "ditherOff", { integer ("bits") }),
    row (74, "ditherNotApplied", { integer ("bits"), integer ("upTo") }),
    row (75, "ditherKept", { integer ("bits"), integer ("upTo") }),
    row (76, "masterVinylReady"),
    row (77, "masterVinylDeparts"),
    row (78, "masterVinylChecked", { number ("crossover"), number ("cutoff"), number ("peak"), number ("ceiling") }),
    row (79, "masterVinylUncheckable"),
    row (80, "masterQuietInput", { number ("lufs"), number ("gain") }),
    row (81, "targetChangeResetsEdits", { integer ("count") }),
    row (82, "masterVinylNoFold", { number ("medium") }),
    row (83, "masterVinylFoldDeparts", { number ("crossover"), number ("width"), number ("medium"), number ("mediumWidth") }),
    row (84, "masterVinylNoHighPass", { number ("medium"), integer ("mediumSlope") }),
    row (85, "masterVinylHighPassDeparts", { number ("cutoff"), integer ("slope"), number ("medium"), integer ("mediumSlope") }),
    row (86, "masterVinylCeilingDeparts", { number ("ceiling"), number ("medium") }),
    row (87, "masterVinylNeedlesDeparts", { number ("cut") }),
    row (88, "masterLandingSolved", { number ("achieved"), number ("target"), number ("tolerance") }),
    row (89, "masterLandingUnreachable", { number ("tolerance"), term ("limit", "landingLimit") }),
    row (90, "masterLandingPassLimit", { number ("tolerance") }),
    row (91, "masterLandingBetween", { number ("below"), number ("above") }),
    row (92, "masterLandingFailed"),
    row (93, "masterCostSection", { number ("shift"), number ("from"), number ("to") }),
    row (94, "masterCostSections", { integer ("count") }),
    row (95, "masterCostLimiter", { number ("median"), number ("p95") }),
    row (96, "masterCostActive", { number ("limiter"), number ("active") }),
    row (97, "masterCostBands", { number ("low"), number ("lowMid"), number ("highMid"), number ("high") }),
    row (98, "masterPeaksAboveCeiling", { number ("truePeak"), number ("ceiling") }),
    row (99, "glueTempoUnsure", { number ("measured"), number ("bpm") }),
    // Rejections: 100 + the session's rejection code (27 has none), then the two detailed refusals.
    row (101, "rejectedFloatingPointEnvironment"),
    row (102, "rejectedNoSource"),
    row (103, "rejectedNotPlaced"),
    row (104, "rejectedNotMeasured"),
    row (105, "rejectedBusy"),
    row (106, "rejectedNoJob"),
    row (107, "rejectedNoMaster"),
    row (108, "rejectedUnknownTarget"),
    row (109, "rejectedNotOffered"),
    row (110, "rejectedUnknownJob"),
    row (111, "rejectedUnknownMaster"),
    row (112, "rejectedNotFinite", { term ("field", "field") }),
    row (113, "rejectedNotOneOf", { term ("field", "field") }),
    row (114, "rejectedOutOfDomain", { term ("field", "field") }),
    row (115, "rejectedBadChannels"),
    row (116, "rejectedBadRate"),
    row (117, "rejectedNoAudio"),
    row (118, "rejectedTooLong"),
    row (119, "rejectedNoJobId"),
    row (120, "rejectedInvalidUtf8"),
    row (121, "rejectedProjectTooLarge"),
    row (122, "rejectedProjectSyntax"),
    row (123, "rejectedProjectMissing"),
    row (124, "rejectedProjectType"),
    row (125, "rejectedProjectUnknownKey"),
    row (126, "rejectedUnknownDefaults"),
    row (128, "rejectedNewerDefaults"),
    row (129, "rejectedRateAboveLimit"),
    row (130, "rejectedMemory"),
    row (131, "rejectedContract"),
    row (132, "rejectedOutputPending"),
    row (133, "rejectedMandatoryUnavailable"),
    row (134, "rejectedDeliveryFormat", { integer ("bits"), number ("rate") }),
    row (135, "rejectedPlanPending"),
    row (136, "rejectedDamageSettled"),
    row (137, "rejectedDamageQueued"),
    row (138, "rejectedDamageQueueFull"),
    row (139, "rejectedClippedGain"),
    row (180, "rejectedOutOfDomainValue", { term ("field", "field"), number ("value"), number ("low"), number ("high") }),
    row (181, "rejectedNotOneOfValue", { term ("field", "field"), integer ("value") }),
    // Progress labels.
    row (200, "measurement1"),
    row (201, "measurement2"),
    row (202, "masterPass", { integer ("pass") }),
    row (203, "masterReady"),
    row (204, "cancelled"),
    row (205, "convert"),
    row (206, "lra"),
    row (207, "final"),
    // Session failures.
    row (300, "sessionTrap"),
    row (301, "sessionContract"),
    row (302, "sessionRefusal"),
    row (303, "sessionMemory"),
    row (304, "sessionPoisoned"),
    row (305, "sessionStale"),
    // Measurements, observations and the findings of a mix check.
    row (400, "measurementPending"),
    row (401, "measurementReady"),
    row (402, "measurementStopped"),
    row (403, "measurementUnsupported"),
    row (404, "measurementTooShort"),
    row (405, "measurementNonFinite"),
    row (406, "measurementCapacity"),
    row (407, "measurementNoSignal"),
    row (408, "measurementUnavailable"),
    row (409, "needlesSkipped"),
    row (410, "needlesRunsTruncated"),
    row (411, "sourceClipping"),
    row (412, "continueMeasurement"),
    row (413, "analyzerStatus", { term ("analyzer", "analyzer"), term ("status", "measurementStatus") }),
    row (414, "sourceQuiet", { number ("lufs") }),
    row (415, "sourceGainOnly", { number ("lufs") }),
    row (416, "sourceDc", { number ("offset") }),
    row (417, "sourceUnusedBits", { integer ("bits") }),
    row (418, "sourcePolarity"),
    row (419, "sourceClips", { integer ("count") }),
    row (420, "sourceClipsAt1", { integer ("count"), number ("first") }),
    row (421, "sourceClipsAt2", { integer ("count"), number ("first"), number ("second") }),
    row (422, "sourceClipsAt3", { integer ("count"), number ("first"), number ("second"), number ("third") }),
    row (423, "sourceClipped", { integer ("count"), number ("rate") }),
    row (424, "sourceDualMono"),
    row (425, "sourceEdgeSilence", { number ("leading"), number ("trailing") }),
    row (426, "sourceShort", { number ("seconds"), number ("limit") }),
    row (427, "sourceLimited", { number ("plr"), number ("bound") }),
    row (428, "sourceLimitedClipped", { number ("plr") }),
    row (429, "sourceWall", { number ("cutoff"), number ("drop") }),
    row (430, "sourceLowestBand", { note ("note"), number ("hz") }),
    row (431, "sourceInfraLow", { number ("share"), number ("hz") }),
    row (432, "sourceSibilance", { number ("excess"), number ("rate") }),
    row (433, "sourceSibilanceAt", { number ("excess"), number ("rate"), number ("first"), number ("second"), number ("third") }),
    row (434, "sourceHum", { number ("hz"), number ("prominence") }),
    row (435, "sourceHumWandered", { number ("hz"), number ("prominence") }),
    row (436, "sourceLowestBandUnsure", { note ("note"), number ("hz") }),
    row (437, "observationUnmeasured", { term ("name", "observation"), term ("reason", "measurementReason") }),
    row (438, "tempoConfidence", { term ("confidence", "tempoConfidence") }),
    row (439, "sourceDcNote", { number ("offset") }),
    row (440, "sourceTruncatedBits", { integer ("bits") }),
    row (441, "sourceShallowMix", { integer ("bits"), integer ("depth") }),
    row (442, "sourceLimitedBus", { number ("plr") }),
    row (443, "sourceLossy", { number ("hz") }),
    row (444, "sourceInfraLowNote", { number ("hz") }),
    row (445, "sourceInfraLowWarning", { number ("share"), number ("hz") }),
    row (446, "sourceDcNoteStereo", { number ("left"), number ("right") }),
    row (447, "sourceDcStereo", { number ("left"), number ("right") }),
    row (448, "sourceNoClipping"),
    row (449, "sourceClippingUnmeasured", { term ("reason", "measurementReason") }),
    row (450, "sourceRealClipping"),
    row (451, "sourceInterSampleOvers", { number ("peak") }),
    row (452, "sourceSampleOvers"),
    row (453, "sourceAlreadyMastered", { number ("loudness"), number ("peak") }),
    row (454, "sourceFormerLossy"),
    row (455, "sourceMasterLouder"),
    row (456, "sourceDeliveryAsIs"),
    row (457, "sourceDeliveryPeaksOnly", { number ("gain"), number ("ceiling") }),
    row (458, "loudestLowEnergy", { number ("hz") }),
    // Settings advice.
    row (500, "hpfBelowComfort", { number ("cutoff"), number ("low"), number ("high") }),
    row (501, "hpfAboveComfort", { number ("cutoff"), number ("low"), number ("high") }),
    row (502, "hpfSlopeGentle", { integer ("slope"), integer ("gentlest") }),
    row (503, "hpfSlopeSteep", { integer ("slope"), integer ("steepest") }),
    row (504, "eqOvershoot", { number ("db"), number ("hz") }),
    row (505, "monoBassOutsideZones", { number ("crossover"), number ("clubTo"), number ("vinylTo") }),
    row (506, "targetMeasured", { number ("lufs") }),
    row (507, "targetPractice", { number ("lufs") }),
    row (508, "targetNoNormalisation"),
    row (509, "monoBassBelowZones", { number ("crossover"), number ("clubFrom"), number ("vinylFrom") }),
    row (510, "deviceUnmeasured", { term ("analyzer", "analyzer") }),
    // Master results.
    row (600, "masterLandingBudget", { number ("target"), number ("achieved"), number ("budget") }),
    row (601, "masterLandingGate", { number ("loud"), number ("file") }),
    row (602, "masterLandingOverBudget", { number ("target"), number ("achieved"), number ("budget"), number ("taken") }),
    row (603, "masterDamage", { term ("grade", "damageGrade"), number ("from"), number ("share"), integer ("graded"), integer ("windows") }),
    row (604, "masterDamageInaudible", { integer ("graded"), integer ("windows") }),
    row (605, "masterDamageUnmeasured", { term ("reason", "measurementReason") }),
    row (606, "masterLraChange", { number ("source"), number ("master"), number ("change"), number ("changeLu") }),
    row (607, "masterLraUnmeasured", { term ("reason", "measurementReason") }),
    row (608, "masterMaxBudget", { term ("mode", "loudnessMode"), number ("achieved"), number ("budget") }),
    row (609, "masterMaxGuard", { term ("mode", "loudnessMode"), number ("achieved"), integer ("steps") }),
    row (610, "masterMaxGuardUnmet", { term ("mode", "loudnessMode"), number ("achieved"), integer ("steps") }),
    row (611, "masterMaxCeiling", { term ("mode", "loudnessMode"), number ("achieved") }),
    row (612, "masterMaxPasses", { term ("mode", "loudnessMode"), number ("achieved") }),
    row (613, "masterMaxTruePeak", { term ("mode", "loudnessMode"), number ("achieved") }),
    row (614, "masterMaxUnguarded", { term ("mode", "loudnessMode"), number ("achieved") }),
    row (615, "masterMaxOverBudget", { term ("mode", "loudnessMode"), number ("achieved"), number ("over"), number ("budget") }),
    row (616, "masterMaxFloor", { term ("mode", "loudnessMode"), number ("achieved") }),
    row (617, "masterMaxFloorDetail", { term ("mode", "loudnessMode"), number ("first"), number ("floor"), number ("taken"), number ("budget") }),
    row (618, "masterLandingWall", { number ("achieved") }),
    row (619, "masterLandingWallDetail", { number ("slope"), number ("p95") }),
    row (620, "masterCurveLimiter", { number ("plan"), number ("taken") }),
    row (621, "masterCurveLimiterCeiling", { number ("plan"), number ("taken") }),
    row (622, "masterCurveLimiterMissed", { number ("plan"), number ("taken") }),
    row (623, "masterLandingReached", { number ("achieved") }),
    row (624, "masterCurve4Limiter", { number ("taken") }),
    row (625, "masterCurve4LimiterCapped", { number ("taken"), number ("push"), number ("cap") }),
    row (626, "masterCurve4Ceiling", { number ("ceiling"), number ("by") }),
    row (627, "rule4AsIs", { number ("at") }),
    row (628, "rule4AsIsPeaks", { number ("at"), number ("limiter") }),
    row (629, "rule4AsIsPeaksGain", { number ("at"), number ("limiter"), number ("gain") }),
    row (630, "rule4AsIsTooHot", { number ("at"), number ("over") }),
    row (631, "rule4Quiet", { number ("target"), number ("gain"), number ("limiter") }),
    row (632, "rule4QuietHeld", { number ("limiter"), number ("under") }),
} };

// Checks that the ids rise strictly from row to row. Gaps are fine, so 126 followed by 128 passes,
// while 128 followed by 128 or by 126 fails. It is constexpr so that the static_assert below can
// run it during the build, and it costs nothing at run time.
constexpr bool sortedById (const std::array<MessageRow, 254>& table) noexcept
{
    // Starts at 1 because each step compares a row with the one before it. The `>=` also rejects
    // equal ids: with a plain `>`, a duplicated id would pass and the search would find only the
    // first of the two rows.
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i - 1].id >= table[i].id)
            return false;
    return true;
}

// Turns a misplaced or repeated id into a build error. `findMessageRow` halves the table by
// comparing ids, so one row out of order could make it report existing ids as missing, without any
// other sign.
static_assert (sortedById (rows), "message rows are found by a binary search on their ids");
} // namespace

// Scans the slots from 0 and returns the first match, so the result is also the argument's slot
// number. In row 30, "hz" gives 2, while "Hz" and "side" give -1, because names are compared byte
// for byte. With so few slots a linear scan is enough. Callers must test for -1 before using the
// result as an index.
int MessageRow::argumentIndex (std::string_view name) const noexcept
{
    // Stopping at `count` keeps the empty names of unused slots from matching an empty `name`. The
    // second bound keeps the scan inside the array even for a row whose public `count` was set
    // above the capacity.
    for (int i = 0; i < count && i < messageArgCapacity; ++i)
        if (descriptors[static_cast<std::size_t> (i)].name == name)
            return i;
    return -1;
}

// Gives a view of the table itself, for callers that walk every row. Nothing is copied or
// allocated, and the span stays valid for the whole run because the table has static storage.
std::span<const MessageRow> messageRows() noexcept
{
    // The array is constant-initialised, so the rows are already complete if this is called while
    // other static objects are being constructed.
    return rows;
}

// The returned pointer refers to an element of the static table: it stays valid for the whole run,
// and the caller must not free it. Since ids have gaps, null is an ordinary result for an unused
// number such as 127, and callers have to check for it.
const MessageRow* findMessageRow (std::uint16_t id) noexcept
{
    // Finds the first row whose id is not below the wanted one, in about eight comparisons for 254
    // rows. The comparator takes a row on the left and a bare id on the right, the order in which
    // `lower_bound` passes them, so no dummy row has to be built for the search.
    const auto* found = std::lower_bound (rows.begin(), rows.end(), id,
                                          [] (const MessageRow& r, std::uint16_t wanted) { return r.id < wanted; });
    // The search yields a position even when the id is absent, so equality is tested here: 127
    // stops at row 128 and gives null. Any id above 632 ends at `rows.end()`, which must be ruled
    // out first because it cannot be dereferenced.
    return found != rows.end() && found->id == id ? found : nullptr;
}
} // namespace vantrel::session

/*
 * Gives each core message the fixed number by which other code builds, sorts and words it. Ids of
 * one subject are often spread over several number ranges, so a range test cannot tell what a
 * message is about; MasterMessages.cpp therefore lists the ids of its groups one by one. Two
 * families are reached by adding a code to a base, the measurement reasons and the refusals, so
 * the numbers they span must keep their meaning. The constants are constexpr, which lets them fill
 * compile-time tables.
 */
#pragma once

#include <cstdint>

/** The ids of the core's messages, each defined once here, named as the catalogue names them. */
namespace vantrel::session::messageId
{
/** A single number argument, "{value}": how a number is written on its own. */
inline constexpr std::uint16_t value = 1;
inline constexpr std::uint16_t machineDifferences = 8;
inline constexpr std::uint16_t measurement1 = 200;
inline constexpr std::uint16_t measurement2 = 201;
inline constexpr std::uint16_t masterPass = 202;
inline constexpr std::uint16_t masterReady = 203;
inline constexpr std::uint16_t cancelled = 204;
inline constexpr std::uint16_t sessionContract = 301;
inline constexpr std::uint16_t sessionRefusal = 302;
// Also serves measurement reason 10: measureReasonMessageId returns this id by name, since 400 +
// 10 would be needlesRunsTruncated.
inline constexpr std::uint16_t sessionMemory = 303;
// Pending is reason 1 and ready is reason 0, the reverse of their ids. Adding the reason to the
// base would give 401, "ready", for a pending reading, so both are chosen by name.
inline constexpr std::uint16_t measurementPending = 400;
inline constexpr std::uint16_t measurementReady = 401;
/** The first of the measurement reasons 2 to 9 ("stopped" to "needlesSkipped"), which follow
    it in reason order. */
inline constexpr std::uint16_t measurementReasons = 400;
// Equals measurementReasons + 6, where 6 is MeasureReason::capacity. It names the same message as
// the computed id and has to move with the base.
inline constexpr std::uint16_t measurementCapacity = 406;
// The first id after the computed reasons, which end at 400 + 9 = 409.
inline constexpr std::uint16_t needlesRunsTruncated = 410;
inline constexpr std::uint16_t sourceClipping = 411;
inline constexpr std::uint16_t analyzerStatus = 413;

// The messages of the mix check's findings, in id order; the two low-end facts have ids of
// their own from before the source notes.
inline constexpr std::uint16_t loudestLowNote = 5;
inline constexpr std::uint16_t wideBass = 6;
// The findings from here on have gaps, such as 417, 427 and 429, so do not loop over the range as
// if each number had a constant.
inline constexpr std::uint16_t sourceQuiet = 414;
inline constexpr std::uint16_t sourceGainOnly = 415;
inline constexpr std::uint16_t sourceDc = 416;
inline constexpr std::uint16_t sourcePolarity = 418;
inline constexpr std::uint16_t sourceClips = 419;
inline constexpr std::uint16_t sourceClipsAt1 = 420;
inline constexpr std::uint16_t sourceClipsAt2 = 421;
inline constexpr std::uint16_t sourceClipsAt3 = 422;
inline constexpr std::uint16_t sourceClipped = 423;
inline constexpr std::uint16_t sourceDualMono = 424;
inline constexpr std::uint16_t sourceEdgeSilence = 425;
inline constexpr std::uint16_t sourceShort = 426;
inline constexpr std::uint16_t sourceLimitedClipped = 428;
inline constexpr std::uint16_t sourceLowestBand = 430;
inline constexpr std::uint16_t sourceSibilance = 432;
inline constexpr std::uint16_t sourceSibilanceAt = 433;
inline constexpr std::uint16_t sourceHum = 434;
inline constexpr std::uint16_t sourceHumWandered = 435;
inline constexpr std::uint16_t sourceLowestBandUnsure = 436;
inline constexpr std::uint16_t observationUnmeasured = 437;
inline constexpr std::uint16_t sourceDcNote = 439;
inline constexpr std::uint16_t sourceTruncatedBits = 440;
inline constexpr std::uint16_t sourceShallowMix = 441;
inline constexpr std::uint16_t sourceLimitedBus = 442;
inline constexpr std::uint16_t sourceLossy = 443;
inline constexpr std::uint16_t sourceInfraLowNote = 444;
inline constexpr std::uint16_t sourceInfraLowWarning = 445;
// The stereo ids stand at no fixed distance from the others: 439 goes with 446, but 416 goes with
// 447. Choose them by name, not by adding an offset.
inline constexpr std::uint16_t sourceDcNoteStereo = 446;
inline constexpr std::uint16_t sourceDcStereo = 447;
// Numbered after the already-mastered verdict's block, 448 to 457, though it is listed with the
// findings.
inline constexpr std::uint16_t loudestLowEnergy = 458;

// The notes of a resolved chain's stages, in id order.
inline constexpr std::uint16_t planWaiting = 29;
inline constexpr std::uint16_t hpfNote = 30;
inline constexpr std::uint16_t hpfBelowFloor = 31;
inline constexpr std::uint16_t hpfTop = 32;
inline constexpr std::uint16_t hpfUnsure = 33;
inline constexpr std::uint16_t hpfShort = 34;
inline constexpr std::uint16_t hpfQuiet = 35;
inline constexpr std::uint16_t hpfUnmeasured = 36;
inline constexpr std::uint16_t monoBassPartial = 37;
inline constexpr std::uint16_t monoBassAntiPhase = 38;
inline constexpr std::uint16_t monoBassUnmeasured = 39;
inline constexpr std::uint16_t hpfFloor = 40;
inline constexpr std::uint16_t glueUnavailable = 41;
inline constexpr std::uint16_t glueTempoFallback = 42;
inline constexpr std::uint16_t glueReleaseHeld = 43;
// The run jumps from 43 to 46 because 44 and 45 are masterGlue and masterSaturation, which report
// on a made master and are sorted into group 4.
inline constexpr std::uint16_t hpfByHand = 46;
inline constexpr std::uint16_t hpfKept = 47;
inline constexpr std::uint16_t hpfOff = 48;
inline constexpr std::uint16_t monoBassByHand = 49;
inline constexpr std::uint16_t monoBassKept = 50;
inline constexpr std::uint16_t monoBassPartWeighed = 51;
inline constexpr std::uint16_t limiterShort = 52;
inline constexpr std::uint16_t limiterBetween = 53;
inline constexpr std::uint16_t limiterManual = 54;
inline constexpr std::uint16_t limiterNeedlesOff = 55;
inline constexpr std::uint16_t limiterLittleNeed = 56;
inline constexpr std::uint16_t limiterNoExcursions = 57;
inline constexpr std::uint16_t limiterUnmeasured = 58;
inline constexpr std::uint16_t limiterClipped = 59;
inline constexpr std::uint16_t limiterLowPlr = 60;
inline constexpr std::uint16_t limiterBass = 61;
inline constexpr std::uint16_t limiterLong = 62;
inline constexpr std::uint16_t limiterNoClipper = 63;
inline constexpr std::uint16_t limiterQuiet = 64;
inline constexpr std::uint16_t limiterPending = 65;
inline constexpr std::uint16_t limiterPlain = 66;
inline constexpr std::uint16_t needlesAgainstMachine = 67;
inline constexpr std::uint16_t vinylCeiling = 68;
inline constexpr std::uint16_t vinylNeedles = 69;
inline constexpr std::uint16_t vinylTop = 70;
inline constexpr std::uint16_t ditherOn = 71;
inline constexpr std::uint16_t ditherOffByHand = 72;
inline constexpr std::uint16_t ditherOff = 73;
inline constexpr std::uint16_t ditherNotApplied = 74;
inline constexpr std::uint16_t ditherKept = 75;
// Comes straight after 75 in this list because the numbers between are used for made masters, up
// to masterPeaksAboveCeiling at 98. The refusals begin just above, at 101.
inline constexpr std::uint16_t glueTempoUnsure = 99;
// The chain notes go on at 500, as the hundreds below hold refusals, session messages, measurement
// reasons and source findings.
inline constexpr std::uint16_t hpfBelowComfort = 500;
inline constexpr std::uint16_t hpfAboveComfort = 501;
inline constexpr std::uint16_t hpfSlopeGentle = 502;
inline constexpr std::uint16_t hpfSlopeSteep = 503;
inline constexpr std::uint16_t eqOvershoot = 504;
inline constexpr std::uint16_t monoBassOutsideZones = 505;
inline constexpr std::uint16_t targetMeasured = 506;
inline constexpr std::uint16_t targetPractice = 507;
inline constexpr std::uint16_t targetNoNormalisation = 508;
inline constexpr std::uint16_t monoBassBelowZones = 509;
inline constexpr std::uint16_t deviceUnmeasured = 510;

// The already-mastered verdict: the source's clipping, a former lossy coding, and how a mastered
// source is delivered.
inline constexpr std::uint16_t sourceNoClipping = 448;
inline constexpr std::uint16_t sourceClippingUnmeasured = 449;
inline constexpr std::uint16_t sourceRealClipping = 450;
inline constexpr std::uint16_t sourceInterSampleOvers = 451;
inline constexpr std::uint16_t sourceSampleOvers = 452;
inline constexpr std::uint16_t sourceAlreadyMastered = 453;
inline constexpr std::uint16_t sourceFormerLossy = 454;
// This id and the next two are numbered among the source's messages, but group 0 lists them, so
// the log prints them with the landing outcomes.
inline constexpr std::uint16_t sourceMasterLouder = 455;
inline constexpr std::uint16_t sourceDeliveryAsIs = 456;
inline constexpr std::uint16_t sourceDeliveryPeaksOnly = 457;

// The landing notes of a curve-4 master delivered as is or landed quietly.
inline constexpr std::uint16_t rule4AsIs = 627;
// The ids 627 to 632 are all in group 0. A new one in this family needs an entry there too, or
// groupMessages will leave its messages out of every group.
inline constexpr std::uint16_t rule4AsIsPeaks = 628;
inline constexpr std::uint16_t rule4AsIsPeaksGain = 629;
inline constexpr std::uint16_t rule4AsIsTooHot = 630;
inline constexpr std::uint16_t rule4Quiet = 631;
inline constexpr std::uint16_t rule4QuietHeld = 632;

// The messages of a made master: its landing, hints, costs, crest, device actions, vinyl and
// quiet-input checks, damage and loudness range, in id order.
inline constexpr std::uint16_t masterLandingMiss = 11;
// The hints, 12 to 17, make up group 2 and follow both landing groups in the log.
inline constexpr std::uint16_t masterHintSubBass = 12;
inline constexpr std::uint16_t masterHintPeaks = 13;
inline constexpr std::uint16_t masterHintDark = 14;
inline constexpr std::uint16_t masterHintDemand = 15;
inline constexpr std::uint16_t masterHintGainRange = 16;
inline constexpr std::uint16_t masterHintTruePeak = 17;
// The crest ids 18, 19, 20 and 22 are in no group. crestMessage picks one of them from a
// CrestResult, so the crest has no line in masterSummaryLines.
inline constexpr std::uint16_t masterCrestSourceRate = 18;
inline constexpr std::uint16_t masterCrestPending = 19;
inline constexpr std::uint16_t masterCrestUnavailable = 20;
// Lies between the crest ids but is not one of the results of crestMessage.
inline constexpr std::uint16_t masterReportUnavailable = 21;
inline constexpr std::uint16_t masterCrestDelivered = 22;
// A landing outcome despite its place beside the costs: group 0 holds it together with 11 and 88
// to 92.
inline constexpr std::uint16_t masterLandingAbove = 23;
inline constexpr std::uint16_t masterCostShape = 24;
inline constexpr std::uint16_t masterCostCrest = 25;
inline constexpr std::uint16_t masterCostPumping = 26;
// Sorted into group 3 like the other costs, but masterSummaryLines skips it, so it can be read
// from the group and does not appear in the log.
inline constexpr std::uint16_t masterCostK2Deferred = 27;
inline constexpr std::uint16_t masterCostUnavailable = 28;
inline constexpr std::uint16_t masterGlue = 44;
inline constexpr std::uint16_t masterSaturation = 45;
inline constexpr std::uint16_t masterVinylReady = 76;
inline constexpr std::uint16_t masterVinylDeparts = 77;
inline constexpr std::uint16_t masterVinylChecked = 78;
inline constexpr std::uint16_t masterVinylUncheckable = 79;
// Shares group 5 with the vinyl messages around it, so it is printed among them in the order
// received.
inline constexpr std::uint16_t masterQuietInput = 80;
inline constexpr std::uint16_t masterVinylNoFold = 82;
inline constexpr std::uint16_t masterVinylFoldDeparts = 83;
inline constexpr std::uint16_t masterVinylNoHighPass = 84;
inline constexpr std::uint16_t masterVinylHighPassDeparts = 85;
inline constexpr std::uint16_t masterVinylCeilingDeparts = 86;
inline constexpr std::uint16_t masterVinylNeedlesDeparts = 87;
inline constexpr std::uint16_t masterLandingSolved = 88;
inline constexpr std::uint16_t masterLandingUnreachable = 89;
inline constexpr std::uint16_t masterLandingPassLimit = 90;
inline constexpr std::uint16_t masterLandingBetween = 91;
inline constexpr std::uint16_t masterLandingFailed = 92;
// Group 3 lists only 24 to 28, so messages with the ids 93 to 97 are sorted into no group and give
// no summary line.
inline constexpr std::uint16_t masterCostSection = 93;
inline constexpr std::uint16_t masterCostSections = 94;
inline constexpr std::uint16_t masterCostLimiter = 95;
inline constexpr std::uint16_t masterCostActive = 96;
inline constexpr std::uint16_t masterCostBands = 97;
// Counts as a landing outcome and is sorted into group 0, not with the costs numbered just before
// it.
inline constexpr std::uint16_t masterPeaksAboveCeiling = 98;
inline constexpr std::uint16_t masterLandingBudget = 600;
inline constexpr std::uint16_t masterLandingGate = 601;
inline constexpr std::uint16_t masterLandingOverBudget = 602;
// The three damage ids, 603 to 605, form group 6. The log prints them last, and only for a grade
// status other than 0.
inline constexpr std::uint16_t masterDamage = 603;
inline constexpr std::uint16_t masterDamageInaudible = 604;
inline constexpr std::uint16_t masterDamageUnmeasured = 605;
// This id and the next form group 7, which the log prints before the damage lines although its
// numbers are higher.
inline constexpr std::uint16_t masterLraChange = 606;
inline constexpr std::uint16_t masterLraUnmeasured = 607;
// The masterMax ids 608 to 616 are in group 0, while 617 is in group 1. Check the tables in
// MasterMessages.cpp when adding one, since the name prefix does not decide the group.
inline constexpr std::uint16_t masterMaxBudget = 608;
inline constexpr std::uint16_t masterMaxGuard = 609;
inline constexpr std::uint16_t masterMaxGuardUnmet = 610;
inline constexpr std::uint16_t masterMaxCeiling = 611;
inline constexpr std::uint16_t masterMaxPasses = 612;
inline constexpr std::uint16_t masterMaxTruePeak = 613;
inline constexpr std::uint16_t masterMaxUnguarded = 614;
inline constexpr std::uint16_t masterMaxOverBudget = 615;
inline constexpr std::uint16_t masterMaxFloor = 616;
inline constexpr std::uint16_t masterMaxFloorDetail = 617;
inline constexpr std::uint16_t masterLandingWall = 618;
inline constexpr std::uint16_t masterLandingWallDetail = 619;
// The ids 620 to 622 are in group 1, so they follow all of the group 0 outcomes in the log.
inline constexpr std::uint16_t masterCurveLimiter = 620;
inline constexpr std::uint16_t masterCurveLimiterCeiling = 621;
inline constexpr std::uint16_t masterCurveLimiterMissed = 622;
inline constexpr std::uint16_t masterLandingReached = 623;
inline constexpr std::uint16_t masterCurve4Limiter = 624;
inline constexpr std::uint16_t masterCurve4LimiterCapped = 625;
inline constexpr std::uint16_t masterCurve4Ceiling = 626;

// A refused request's messages: 100 + the refusal code (codes 1..39 but 27), and the two that
// also show the refused value.
inline constexpr std::uint16_t rejections = 100;
// The computed id of refusal code 31, 100 + 31, written out so it can be named. It must change if
// the base or the code does.
inline constexpr std::uint16_t rejectedContract = 131;
// Likewise 100 + 34, for refusal code 34.
inline constexpr std::uint16_t rejectedDeliveryFormat = 134;
// This id and the next lie above 139, the highest that base plus code can give, so no refusal code
// reaches them by addition and they have to be chosen by name.
inline constexpr std::uint16_t rejectedOutOfDomainValue = 180;
inline constexpr std::uint16_t rejectedNotOneOfValue = 181;
} // namespace vantrel::session::messageId

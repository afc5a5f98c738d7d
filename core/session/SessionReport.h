#pragma once

#include "core/analysis/AnalysisItems.h"
#include "core/analysis/Finding.h"
#include "core/analysis/FindingMessages.h"
#include "core/analysis/SummaryColumns.h"
#include "core/chain/ChainResolution.h"
#include "core/chain/EqCurve.h"
#include "core/chain/GlueParams.h"
#include "core/chain/MasteredVerdict.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/SettingsDocumentResult.h"
#include "core/messages/MeasureReason.h"
#include "core/messages/MessageSlot.h"
#include "core/session/DeliveryRow.h"
#include "core/session/MasterRecord.h"
#include "core/session/MasterSlotStatus.h"
#include "core/session/QueuedMaster.h"
#include "core/session/SessionState.h"
#include "core/tuning/sections/EngineTuning.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session
{
struct Session;

/** A master in the session's status slots as the report lists it: its id, its status and its
    place in line, 1 for the next to begin (the active master counting as ahead of it), 0 when it
    does not wait. */
struct QueueEntry
{
    std::int32_t masterId = 0;
    MasterSlotStatus status = MasterSlotStatus::queued;
    std::int32_t position = 0;
};

/** Entries a report lists, one per status slot. */
inline constexpr std::size_t reportQueueCapacity = 16;

/** A snapshot of what a session knows at one moment: its state and settings, the source, the
    target and its note, the queued and finished masters, the deliveries, the graded findings
    with their messages, the summary columns, the already-mastered verdict, the chain resolution,
    the EQ curves and the analysis items' readings. Every list is the report's own copy, so the report stays valid after its session
    changes or is destroyed. Move-only; freed by `destroySessionReport`. */
struct SessionReport
{
    std::uint32_t stageBits = 0;       ///< the stages the session offers, bit 1 << `StageKind`
    SessionState state = SessionState::noSource; ///< the session's state
    std::uint8_t masterBusy = 0;       ///< a master has begun and not yet finished
    std::uint64_t generation = 0;      ///< the session's change counter
    /** A copy of the session's settings. Once the source analysis is in place its glue and
        saturation machine values are those the run will use: the glue's threshold, ratio, knee,
        attack and release from the session's machine glue, the "glue.whenTicked" depth of a glue
        ticked without one, and the "saturation.whenTicked" drive of a saturation ticked without
        one; a NaN or zero among them is shown as 0. */
    SessionSettings settings;
    std::uint32_t handValueCount = 0;  ///< hand values present in the settings' stages, 0..37

    std::string targetKey;             ///< the target row's key

    // The source as the session holds it.
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint64_t frames = 0;
    std::uint64_t sourceKey = 0;
    std::uint8_t bitDepth = 0;
    std::string sourceName;

    std::uint32_t activeMaster = 0;    ///< the id of the master being made, 0 when none
    std::uint32_t sourceId = 0;        ///< the id the session gave the loaded source, 0 when none

    /** The finished masters in the session's order, each with its grading, readings, traces,
        level rows and EQ curves; every view of a record points into the report's own lists. */
    std::vector<MasterRecord> masters;
    std::vector<CopiedTracePoint> masterSegments; ///< the limiter and peak-cut rows of every master
    std::vector<TraceRow> masterLevelRows;        ///< the level rows of every master
    std::vector<CurvePoint> masterCurves;         ///< the two EQ curves of every master
    std::vector<PassRecord> masterPassRecords;    ///< the landing pass records of every master
    std::vector<double> masterCrestValues;        ///< the crest's statistics and report rows of every master
    QueuedMaster pendingMaster;                   ///< the master that begins next, default when none waits
    std::array<QueueEntry, reportQueueCapacity> queue {};
    std::uint8_t queueCount = 0;
    std::vector<DeliveryRow> deliveries;          ///< the delivery rows in request order

    /** The knobs of the last settings document whose saved machine value differs from today's. */
    std::vector<MachineDifference> machineDifferences;

    std::vector<CurvePoint> eqCurveA;  ///< the first EQ curve, empty until the source analysis is in place
    std::vector<CurvePoint> eqCurveB;  ///< the second EQ curve, empty until the source analysis is in place

    std::uint8_t loudnessMode = 0;     ///< the effective `config::LoudnessMode`
    double heldSourceBytes = 0.0;      ///< channels × frames × 4 while the session holds the samples
    double integratedLufs = std::numeric_limits<double>::quiet_NaN(); ///< item 0's valid "integratedLufs"

    std::uint8_t analysisStopped = 0;  ///< the state is `analysisStopped`
    MeasureReason stopReason = MeasureReason::none; ///< the reason of a stopped analysis
    std::uint8_t loudnessReady = 0;    ///< `Session::hasLoudnessReadings`
    std::uint8_t resolvedReady = 0;    ///< `Session::reportReady`
    std::uint8_t samplesReleased = 0;  ///< the source has channels but its samples are no longer held
    std::uint8_t canMaster = 0;        ///< the session would accept a master request now
    TempoChoice tempo;                 ///< the tempo the glue's release follows (`compressorTempo`)

    ChainResolution chain;             ///< the session's chain resolution with its stage notes
    Findings findings;                 ///< the seventeen findings in kind order
    FindingMessages findingMessages;
    SummaryColumns summaryColumns;
    MessageSlot targetNote;            ///< the target row's note, when it has one
    MasteredVerdict verdict;
    std::uint8_t verdictPresent = 0;

    /** The packed copy of the fourteen items: every field and reading, without their arrays,
        which are the tables' to show. */
    AnalysisItems items;
    /** The fourteen items, pointing into `items`; empty when the packing failed. */
    std::span<const AnalysisItem> analysisItems() const noexcept { return items.items(); }
};

/** The hand values present in the stages' records, a hand "on" counting as one, 0..37. */
std::uint32_t countHandValues (const StageLayers& stages) noexcept;

/** Takes a report of the session. Allocates only the report's own lists; never fails. */
SessionReport sessionReport (const Session& session) noexcept;

/** A report that holds only a copy of `record`, with its lists: what a master's record table
    carries. Every other fact keeps its default. */
SessionReport oneMasterReport (const MasterRecord& record) noexcept;

/** The bytes the report's own lists hold: the target key and source name, the machine
    differences, both EQ curves, the master records with their lists, the delivery rows and the
    packed items. */
std::uint64_t reportBytes (const SessionReport& report) noexcept;

/** The bytes of a one-master report of `record`: its lists, the report record and 128. */
std::uint64_t masterReportBytes (const MasterRecord& record) noexcept;

/** The bytes of the lists a master record's views show: its limiter and peak-cut rows, its level
    rows, its EQ curves, its landing pass records and its crest's statistics and report rows. */
std::uint64_t masterListBytes (const MasterRecord& record) noexcept;

/** Frees the report's lists and packed items, leaving it empty. */
void destroySessionReport (SessionReport& report) noexcept;

/** The note of a target row: 506 "targetMeasured" or 507 "targetPractice" with the row's
    loudness, 508 "targetNoNormalisation" without arguments; nothing for a key without a row,
    a row without a note or a note of another text. */
MessageSlot targetNoteMessage (const EngineTuning& tuning, std::string_view targetKey) noexcept;
} // namespace vantrel::session

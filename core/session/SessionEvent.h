#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/messages/EventMessage.h"
#include "core/messages/MeasureReason.h"
#include "core/session/SessionState.h"
#include "core/session/WorkPhase.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** What a session event reports. */
enum class EventKind : std::uint8_t
{
    progress = 0,
    note = 1,
    measured = 2,
    masterFinished = 3,
    answered = 4,
    failed = 5,
    analysisFinished = 6,
    deliveryFinished = 7
};

/** The nested progress of the work a master waits for. */
struct WaitedOnStatus
{
    WorkPhase phase = WorkPhase::none;
    double fraction = 0.0;
    std::uint32_t unitsDone = 0;
    std::uint32_t unitsTotal = 0;
};

/** How far one analysis item of a work item has come. */
struct ItemProgress
{
    AnalysisKind kind = AnalysisKind::loudness;
    double fraction = 0.0;             ///< 0..1
    std::uint8_t present = 0;          ///< 1 for an entry in use
};

/** The progress record of one work item. */
struct WorkStatus
{
    WorkPhase phase = WorkPhase::none;
    double fraction = 0.0;             ///< share done, 0..1
    std::uint64_t stamp = 0;           ///< first word of the core's build identity
    std::uint32_t passesDone = 0;
    std::uint32_t passesExpected = 0;
    std::uint32_t unitsDone = 0;
    std::uint32_t unitsTotal = 0;
    double detail = 0.0;
    std::uint8_t hasDetail = 0;
    WaitedOnStatus waitedOn;
    std::uint8_t phaseMark = 0;
    std::array<ItemProgress, 3> items {}; ///< the analysis items being worked on, in use from the first
    std::uint8_t itemCount = 0;
};

/** One 100 ms mark of the whole-signal measurement as a partial event carries it. */
struct MeasuredMark
{
    std::uint64_t index = 0;             ///< the mark's place in the series
    double momentaryLufs = 0.0;
    double shortTermLufs = 0.0;
    MeasureReason momentaryReason = MeasureReason::none;
    MeasureReason shortTermReason = MeasureReason::none;
};

/** What a partial measurement event (`measured`) reports of the measured signal. */
struct MeasurementBlock
{
    std::uint8_t allRunsStored = 1;      ///< every clip run found could be stored
    std::uint8_t seriesUsable = 1;
    std::uint64_t framesFed = 0;
    std::uint64_t stepFrames = 0;        ///< frames per 100 ms mark
    std::uint32_t sampleRate = 0;
    std::uint64_t clipsHandedOver = 0;
    std::uint64_t runsFound = 0;
    std::uint64_t tailFrames = 0;        ///< frames after the last 100 ms mark
    std::uint8_t feedingEnded = 0;
    std::uint8_t hasMark = 0;
    MeasuredMark mark;                   ///< the mark this step reached, when hasMark
    std::uint32_t clipCount = 0;         ///< clip entries handed over in this step
    double clips[4][6] {};               ///< first frame, length, channel, polarity, mean, kind
    std::uint16_t pass = 1;              ///< the measurement pass: 1 the source
};

/** The one record through which a session reports. Posters start from the defaults (a
    value-initialised event), set `itemId`, `kind` and the payload, and post it. */
struct SessionEvent
{
    std::uint64_t sequence = 0;
    std::uint32_t itemId = 0;
    EventKind kind = EventKind::progress;
    WorkStatus status;                    ///< progress events: the item's status
    EventMessage note;                    ///< note events: the message
    MeasurementBlock measured;            ///< partial measurement events

    std::uint32_t masterId = 0;

    std::uint64_t answerTag = 0;
    std::uint8_t answerCode = 0;

    std::uint8_t failureClass = 1;        ///< 1 item failed, 2 float environment, 3 memory, 5 stale
    EventMessage failure;
    std::uint8_t failureScope = 0;
    double bytesNeeded = 0.0;             ///< memory refusals: the total that did not fit

    AnalysisKind analysisKind = AnalysisKind::loudness;
    ItemState itemState = ItemState::pending;
    MeasureReason itemReason = MeasureReason::pending;
    std::uint64_t itemKey = 0;
    std::uint64_t itemSourceKey = 0;
    std::uint64_t itemGeneration = 0;
    AnalysisItem item;                    ///< result events: a copy of the item's record
    std::uint64_t resultNumber = 0;       ///< result events: the session's result count after this one

    std::uint32_t deliveryMasterId = 0;
    std::uint8_t deliveryState = 0;
    MeasureReason deliveryReason = MeasureReason::pending;

    std::uint64_t sourceKey = 0;
    std::uint64_t generation = 0;
    std::uint64_t unitsDone = 0;
    std::uint64_t unitsTotal = 0;
    WorkPhase phase = WorkPhase::none;   ///< the item's status phase when the event was posted
    SessionState sessionState = SessionState::noSource; ///< the session's state when the event was posted

    /** Gives the event its defaults, as a value-initialised event has them: for a poster that
        reuses a record. */
    static void init (SessionEvent& event) noexcept { event = SessionEvent {}; }

    /** Stores `message` in `slot` (the event's `note` or `failure`). False, leaving the slot as it
        was, when the message has more than six arguments or more than 256 bytes of text. */
    static bool setMessage (EventMessage& slot, const EngineMessage& message) noexcept;
};

} // namespace vantrel::session

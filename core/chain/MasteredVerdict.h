#pragma once

#include "core/analysis/FindingContext.h"
#include "core/chain/DeliveryCase.h"
#include "core/chain/OptionalNumber.h"
#include "core/chain/SessionSettings.h"
#include "core/messages/MeasureReason.h"
#include "core/messages/EngineMessage.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** What the source's peaks say about clipping. */
enum class ClippingVerdict : std::uint8_t
{
    unchecked = 0,
    noClipping = 1,
    realClipping = 2,     ///< clipped runs in the source
    interSampleOvers = 3, ///< samples below full scale, true peak above 0 dBTP
    sampleOvers = 4       ///< samples at or above full scale, no clipped run
};

/** Whether a source is clipped and already a finished master, and how such a source (or any
    curve-4 target) is delivered. A value made afresh by every call. */
struct MasteredVerdict
{
    ClippingVerdict clipping = ClippingVerdict::unchecked;
    MeasureReason clippingReason = MeasureReason::pending; ///< why the verdict is unchecked; `none` once checked
    bool alreadyMastered = false;
    bool judged = false;              ///< the integrated loudness and the true peak were both present
    OptionalNumber integratedLufs;
    OptionalNumber truePeakDbtp;
    OptionalNumber plrDb;             ///< true peak minus integrated loudness, when judged
    DeliveryCase deliveryCase = DeliveryCase::none;
    OptionalNumber ceilingDbtp;       ///< the delivery ceiling
    OptionalNumber gainDb;            ///< the delivery gain

    /** The first two notes; later ones go to `moreNotes`. */
    std::array<EngineMessage, 2> notes {};
    std::uint8_t noteCount = 0;
    std::array<EngineMessage, 2> moreNotes {};
    std::uint8_t moreNoteCount = 0;
};

/** Appends a note: to the first list while it holds fewer than two, else to the second; a note
    beyond both is dropped. */
void appendVerdictNote (MasteredVerdict& verdict, const EngineMessage& message) noexcept;

/** Grades the source's clipping, former lossy coding and whether it is already mastered from the
    context's items and tuning; with settings also chooses the delivery (`chooseLimiterCeiling`).
    `ownLufs` and `ownTpDbtp` are the session's own landing levels, NaN when not set. Missing
    readings never fail: they leave the clipping unchecked or the source not judged. */
MasteredVerdict gradeAlreadyMastered (const FindingContext& context, const SessionSettings* settings, double ownLufs,
                                      double ownTpDbtp) noexcept;

/** Completes a verdict with the delivery choice for the settings' target and its notes: a
    curve-4 mode by the landing plan, any other mode for an already mastered source by the
    delivery ceilings. */
void chooseLimiterCeiling (MasteredVerdict& verdict, const EngineTuning& tuning, const SessionSettings& settings,
                           double ownLufs, double ownTpDbtp) noexcept;
} // namespace vantrel::session

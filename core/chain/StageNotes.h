#pragma once

#include "core/chain/ChainResolution.h"
#include "core/chain/EqWarning.h"
#include "core/tuning/sections/EngineTuning.h"

#include <cstdint>
#include <optional>

namespace vantrel::session
{
/** Which values of the notes' stages the user set by hand. */
struct StageNoteHands
{
    bool hpfFq = false;
    bool hpfSlope = false;
    bool monoBassFq = false;
    bool eq = false;   ///< any hand value of tilt, low or bands
};

/** Appends a note for the stage. The eighteenth note fills the list; a nineteenth stops the
    program, since the rules never make more than seventeen. */
void appendStageNote (ChainResolution& resolution, StageKind stage, const EngineMessage& message) noexcept;

/** The notes of a resolved chain, stage by stage: why the high-pass sits where it does and where
    a hand value leaves the usual window, the mono bass's reason, loss and zones, the glue's
    tempo and release, an equaliser that overshoots, the limiter's cut and vinyl checks and the
    dither. `eq` is the warning of the settings' equaliser curve. */
void buildStageNotes (ChainResolution& resolution, const EngineTuning& tuning, const EqWarning& eq,
                      const StageNoteHands& hands) noexcept;

/** Replaces the waiting note at the end, if any, by one for the analysis the chain waits for
    first, with its progress; none when nothing is awaited or the analysis has no name. */
void finishStageNotes (ChainResolution& resolution) noexcept;

/** The high-pass's main note: by hand, kept, off, or the machine's reason for its corner. A
    machine reason outside 0..7 stops the program. */
EngineMessage hpfNote (const ChainResolution& resolution, const EngineTuning& tuning) noexcept;

/** A hand corner outside the comfort window: 500 below, 501 above; none inside it. */
std::optional<EngineMessage> hpfComfortNote (const ChainResolution& resolution, const EngineTuning& tuning) noexcept;

/** A hand slope outside the normal slopes: 502 gentler than the gentlest, 503 steeper than the
    steepest. */
std::optional<EngineMessage> hpfSlopeNote (const ChainResolution& resolution, const EngineTuning& tuning) noexcept;

/** The mono bass's main note by its value state and the machine's reason; a reason above 5
    stops the program. */
std::optional<EngineMessage> monoBassNote (const ChainResolution& resolution) noexcept;

/** A hand crossover outside the club and vinyl zones: 509 below both, else 505. */
std::optional<EngineMessage> monoBassZonesNote (const ChainResolution& resolution, const EngineTuning& tuning) noexcept;

/** 504 for a curve past the warning level, when the warning names a stage. */
std::optional<EngineMessage> eqOvershootNote (const EqWarning& eq) noexcept;

/** The limiter's cut or, without one, why the clipper leaves the needles. A why code above 12
    stops the program. */
EngineMessage limiterNote (const LimiterStage& limiter, const EngineTuning& tuning) noexcept;

/** A comfort note: the cutoff in Hz with one decimal, the window's low and high bounds. */
EngineMessage comfortMessage (std::uint16_t id, double cutoff, double low, double high) noexcept;
} // namespace vantrel::session

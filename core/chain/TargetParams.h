#pragma once

#include "core/tuning/Decimal.h"
#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/sections/TargetRecord.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** An exact decimal that may be absent. */
struct OptionalDecimal
{
    Decimal value { 0, 1, false };
    bool present = false;
};

/** One target row as the engine reads it, straight from the targets document. Every decimal
    keeps the written value; an integer node is held as a scale-1 decimal (-14 as -140). */
struct TargetParams
{
    std::string_view key;                   ///< the row's key, pointing into the document; empty before reading
    Decimal lufs { 0, 1, false };           ///< integrated loudness, LUFS
    Decimal tp { 0, 1, false };             ///< true-peak ceiling, dBTP
    Decimal monoBass { 0, 1, false };       ///< mono-bass crossover, Hz
    Decimal hpfFloor { 0, 1, false };       ///< lowest high-pass corner, Hz
    std::int32_t hpfSlopeDbPerOct = 0;      ///< high-pass slope, dB per octave
    Decimal noteLossDb { 0, 1, false };     ///< the level the lowest note may lose to the high-pass, dB
    std::int32_t bitDepth = 0;              ///< delivery bit depth
    std::int32_t sampleRate = 0;            ///< delivery rate in Hz; 0 keeps the source's rate
    bool noClipper = false;                 ///< the row forbids the peak clipper
    bool vinyl = false;                     ///< the row is a vinyl cut
    std::uint8_t targetClass = 2;           ///< the row's class code, as config::targetClassCode gives it (0, 1 or 2)
    config::LoudnessMode loudnessMode = config::LoudnessMode::manual;
    OptionalDecimal lowDb;                  ///< the target's own low-stage gain, dB
    OptionalDecimal glueByTarget;           ///< the tuning's glue amount for this key, dB
};

/** The row at this index in document order, with its "glue.byTarget" entry. An index at or
    beyond the row count stops the program: callers pass found or default rows. */
TargetParams readTargetParams (const EngineTuning& tuning, TargetRowIndex row) noexcept;

/** Reads one row into out, each required key present and of its kind or the program stops;
    byTarget may be invalid (no glue entries). */
void readTargetRow (NodeRef row, NodeRef byTarget, TargetParams& out) noexcept;

/** A number node as an exact decimal: a decimal as written, an integer as a scale-1 decimal.
    A missing node or one of another kind stops the program. */
Decimal decimalOfNode (NodeRef node) noexcept;
} // namespace vantrel::session

#pragma once

#include "core/chain/SessionSettings.h"
#include "core/chain/StageKind.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** How a stage knob of the per-track settings document is written. */
enum class DocumentKnobForm : std::uint8_t
{
    boolean = 0, ///< a TOML boolean, kept as 0 or 1
    number = 1,  ///< a TOML integer or decimal, or a string holding a number literal
    integer = 2, ///< a TOML integer within 32 bits
    needles = 3, ///< "auto", "manual" or "off", kept as 0, 1 or 2
    curve = 4    ///< a saturation curve name, kept as its code 0..7
};

/** One stage knob of the document: its stage, its index in the stage's knob list, its key and
    its form. */
struct DocumentKnob
{
    StageKind stage = StageKind::hpf;
    std::uint8_t index = 0;
    std::string_view key;
    DocumentKnobForm form = DocumentKnobForm::number;
};

/** The stage knobs of the document. */
inline constexpr std::size_t documentKnobCount = 37;

/** Every stage knob in stage order and, within a stage, in its knob order (saturation has no
    knob 3, the limiter no "on"): the order in which a document is read and compared. */
extern const std::array<DocumentKnob, documentKnobCount> documentKnobs;

/** The document's key of a stage's table: "hpf", "monoBass" ... "bands". */
std::string_view stageDocumentKey (StageKind stage) noexcept;

/** A knob's machine value as a number: switches, needles modes and curves as their codes. */
double machineKnobValue (const StageLayers& stages, const DocumentKnob& knob) noexcept;

/** True when the knob's hand value is set. */
bool handKnobSet (const StageLayers& stages, const DocumentKnob& knob) noexcept;

/** Stores a value into the knob's machine layer, or into its hand layer with the set flag. The
    value must suit the knob's field: 0 or 1 for a switch, a code for a needles mode or curve, a
    32-bit whole number for an integer knob. */
void storeKnobValue (StageLayers& stages, const DocumentKnob& knob, bool hand, double value) noexcept;
} // namespace vantrel::session

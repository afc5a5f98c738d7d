#pragma once

#include "core/messages/CurvePlan.h"
#include "core/messages/DeviceSummary.h"
#include "core/messages/HelpNote.h"
#include "core/messages/MasterMessages.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session
{
// The help notes of a made master, one per reading, built from plain copies of what the job
// knows of it. They speak the current message language (numbers, engine messages and the help
// texts through the text provider); the labels, the target's name, the chain lines, the grade
// words and the core's version text stay English.

/** What a note reads of one engine reading: it counts when it has a finite value; otherwise its
    status says why it is missing. */
struct NoteReading
{
    std::uint8_t status = 8;
    double value = 0.0;
    bool hasValue = false;

    /** The reading has a value and the value is finite. */
    bool counts() const noexcept;
};

/** One compared section of the shape check. */
struct ComparedSection
{
    std::uint64_t firstFrame = 0;
    std::uint64_t endFrame = 0;
    double value = 0.0;        ///< LU
    std::uint8_t flag = 0;
};

/** The cost readings the notes read, present when the costs were measured. */
struct NoteCosts
{
    std::array<NoteReading, 4> bands {};  ///< impact loss by band: low, low-mid, high-mid, high
    NoteReading impact;
    NoteReading shape;
    NoteReading pumping;
    NoteReading limiterMedian;
    NoteReading limiterP95;
    NoteReading limiterActive;            ///< a fraction, 0..1
    NoteReading activeShare;              ///< a fraction, 0..1
    std::int32_t worstSection = 0;
    bool worstNamed = false;
    std::uint32_t outputRate = 0;
    std::vector<ComparedSection> sections;
};

/** The engine's headline results of the kept master. */
struct ResultBlock
{
    double targetLoudness = 0.0;          ///< LUFS
    double ceiling = 0.0;                 ///< the ceiling in force, dBTP
    std::optional<double> integrated;
    std::optional<double> truePeak;
    std::optional<double> lra;
    std::optional<double> plr;
    std::optional<double> gainApplied;
    std::uint8_t lraStatus = 0;
    std::uint8_t plrStatus = 0;
    std::uint32_t checkPasses = 0;
};

/** The damage grade of a master: status 1 graded, grade 1..5, the worst ODG. */
struct GradeFigures
{
    std::uint8_t status = 0;
    unsigned grade = 0;
    std::optional<double> worstOdg;
};

/** What the notes read of a master's record. */
struct MasterResults
{
    bool passDataPresent = false;
    std::uint32_t passCount = 0;
    ResultBlock block;
    bool costsMeasured = false;
    NoteCosts costs;
    CrestResult crest;
    GradeFigures grade;
    std::uint8_t loudnessMode = 0;
    bool rule4 = false;
    double rule4LimiterAmount = 0.0;      ///< dB
    CurvePlan curve;
};

/** The inputs of one build of a master's notes, copied once. */
struct HelpNotes
{
    std::string targetName;               ///< the target's display name
    double targetCeiling = 0.0;           ///< the target entry's ceiling, dBTP
    std::string modeNote;                 ///< the target's max-mode note, may be empty
    MasterResults master;
    MessageGroups groups;
    DeviceSummary chain;
    double sampleRate = 0.0;              ///< of the delivered master, Hz
    std::int32_t bitDepth = 0;
    std::int32_t channels = 0;
    double elapsed = 0.0;                 ///< the job's seconds when the master was finished
    std::optional<double> ownLra;         ///< the job's own LRA of the delivered master
    /** The mastering core's version as the build information gives it ("v0.25.0" or "0.25.0"). */
    std::string coreVersion;

    /** The twelve reading notes (target to impact), then the curve notes. */
    std::vector<HelpNote> allNotes() const;
    /** Integrated: the landing and hint messages and the target or loudness mode. */
    HelpNote targetNote() const;
    /** Gain applied: the passes and the core's version with the elapsed time. */
    HelpNote passesNote() const;
    /** Shape: the shape message or why it is missing, the largest shift and the sections compared. */
    HelpNote shiftNotes() const;
    /** Limiter: its reduction and activity, or a rule-4 master's landing. */
    HelpNote limiterNotes() const;
    /** Impact: the crest message, the band losses and why readings are missing. */
    HelpNote bandImpactNote() const;
    /** The texts of the rule-4 messages 631, 632 and 627, in this order. */
    std::vector<std::string> landingMessages() const;
    /** Five plan notes for a curve mode, the pumping note for curve 4 or a rule-4 landing, else none. */
    std::vector<HelpNote> curveNotes() const;
    /** The pumping note of a rule-4 landing, which measured nothing. */
    HelpNote pumpingMeasuredNote() const;
};

/** The pumping note of a curve-4 master. */
HelpNote pumpingNotes (const HelpNotes& notes, const PumpingPlan& plan);

/** The damage note: the damage messages, the grade's words and its worst ODG when graded. */
HelpNote peaqLine (const GradeFigures& grade, std::span<const StoredMessage> damageMessages);

/** "44.1 kHz · 16-bit · 2 ch": one decimal for a rate that is not a whole kHz, the bit part only
    for a depth above 0. */
std::string outputFormatText (double sampleRate, std::int32_t bitDepth, std::int32_t channels);

/** "vantrel-mastering-core " and the version, a leading "v" dropped: "vantrel-mastering-core 0.25.0". */
std::string coreVersionText (std::string_view version);

/** The reason texts of the readings that do not count, each text once, in first-seen order. */
std::vector<std::string> reasonTexts (std::initializer_list<const NoteReading*> readings);

/** "plan → taken dB" with two decimals on both sides, "—" for a missing side. */
std::string levelChangeText (const StagePlan& plan);

/** The words of a curve stop reason through the text provider; empty outside 0..7. */
std::string curveStopText (std::uint8_t stop);

/** "Ended: " and the plan's stop words. */
std::string curveEndedHelp (const StagePlan& plan);

/** A saturation character's English name, 0 "Tanh" .. 7 "Warm"; empty for any other code. */
std::string_view characterName (std::uint8_t character) noexcept;
} // namespace vantrel::session

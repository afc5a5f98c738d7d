/*
 * Turns the copied results of one finished master into help notes with a label, a value and detail
 * lines. allNotes builds the twelve reading notes in index order, formatting the simple ones
 * itself and calling a method for the others, then appends the curve notes. Figures reach the
 * formatter as optionals, and the status of a reading that does not count can supply a reason
 * line. The note methods are const and draw on the same master record and message groups, so none
 * depends on another having run first.
 */
#include "core/messages/HelpNotes.h"

#include "core/messages/CoreTexts.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageTexts.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantrel::session
{
namespace
{
constexpr std::string_view dash = "\xE2\x80\x94";
constexpr std::string_view dot = " \xC2\xB7 ";

std::string fmt (std::optional<double> value, MessageUnit unit, std::uint8_t decimals,
                 SignStyle sign = SignStyle::plain)
{
    return formatNumber (value, unit, decimals, sign);
}

// Turns a reading that does not count into an empty optional, so that a NaN or infinite value is
// not formatted as a figure.
std::optional<double> valueOf (const NoteReading& r)
{
    return r.counts() ? std::optional<double> (r.value) : std::nullopt;
}

void append (std::vector<std::string>& lines, std::vector<std::string> more)
{
    for (std::string& line : more)
        lines.push_back (std::move (line));
}

std::string decimal (std::uint64_t n)
{
    return std::to_string (n);
}
} // namespace

bool NoteReading::counts() const noexcept
{
    return hasValue && std::isfinite (value);
}

// Compares texts, not status codes: two statuses that share a wording give one line.
std::vector<std::string> reasonTexts (std::initializer_list<const NoteReading*> readings)
{
    std::vector<std::string> texts;
    for (const NoteReading* r : readings)
    {
        if (r->counts())
            continue;
        std::string text = reasonText (r->status);
        if (std::find (texts.begin(), texts.end(), text) == texts.end())
            texts.push_back (std::move (text));
    }
    return texts;
}

std::string outputFormatText (double sampleRate, std::int32_t bitDepth, std::int32_t channels)
{
    const double rest = std::fmod (sampleRate, 1000.0);
    // 44100 leaves a rest of 100 and shows one decimal, 44.1; 48000 leaves 0 and shows 48. An
    // infinite rate makes the rest NaN.
    const std::uint8_t decimals = rest != 0.0 || std::isnan (rest) ? 1 : 0;
    std::string text = fmt (sampleRate / 1000.0, MessageUnit::khz, decimals);
    if (bitDepth > 0)
        text += std::string (dot) + std::to_string (bitDepth) + "-bit";
    text += std::string (dot) + std::to_string (channels) + " ch";
    return text;
}

std::string coreVersionText (std::string_view version)
{
    if (version.starts_with ('v'))
        version.remove_prefix (1);
    return "vantrel-mastering-core " + std::string (version);
}

std::vector<HelpNote> HelpNotes::allNotes() const
{
    const ResultBlock& b = master.block;
    std::vector<HelpNote> notes;
    // The number given to makeHelpNote is the reading index that selects the label, so each must
    // stay with its value.
    notes.push_back (makeHelpNote (1, targetName, modeNote.empty() ? std::vector<std::string> {} : std::vector<std::string> { modeNote }));
    notes.push_back (makeHelpNote (2, fmt (targetCeiling, MessageUnit::dbtp, 1), {}));
    notes.push_back (makeHelpNote (3, countOfText (chain), chain.lines));
    notes.push_back (makeHelpNote (4, outputFormatText (sampleRate, bitDepth, channels), {}));
    notes.push_back (targetNote());
    notes.push_back (makeHelpNote (6, fmt (b.truePeak, MessageUnit::dbtp, 1),
                                   { coreText ("helpCeiling", { fmt (b.ceiling, MessageUnit::dbtp, 2) }) }));

    std::vector<std::string> lraLines;
    std::optional<double> lra = b.lra;
    // The engine's LRA comes first; the job's own is used only when the engine gave none, and only
    // if finite. With neither, the engine's status explains the gap ahead of the group's messages.
    if (! lra.has_value())
        lra = ownLra.has_value() && std::isfinite (*ownLra) ? ownLra : std::nullopt;
    if (! lra.has_value())
        lraLines.push_back (reasonText (b.lraStatus));
    append (lraLines, messageTexts (groups.groups[7]));
    notes.push_back (makeHelpNote (7, fmt (lra, MessageUnit::lu, 1), lraLines));

    std::vector<std::string> plrLines;
    if (! b.plr.has_value())
        plrLines.push_back (reasonText (b.plrStatus));
    notes.push_back (makeHelpNote (8, fmt (b.plr, MessageUnit::db, 1), plrLines));

    notes.push_back (passesNote());
    notes.push_back (shiftNotes());
    notes.push_back (limiterNotes());
    notes.push_back (bandImpactNote());
    for (HelpNote& note : curveNotes())
        notes.push_back (std::move (note));
    return notes;
}

HelpNote HelpNotes::targetNote() const
{
    std::vector<std::string> lines = messageTexts (groups.groups[0]);
    append (lines, messageTexts (groups.groups[2]));
    // A loudness mode replaces the target line: the note names one or the other, after the
    // messages of groups 0 and 2.
    if (master.loudnessMode != 0)
        lines.push_back (coreText ("helpLoudnessMode", { modeLabel (master.loudnessMode) }));
    else
        lines.push_back (coreText ("helpTarget", { fmt (master.block.targetLoudness, MessageUnit::lufs, 1) }));
    return makeHelpNote (5, fmt (master.block.integrated, MessageUnit::lufs, 1), lines);
}

HelpNote HelpNotes::passesNote() const
{
    // Three passes and two check passes read as 3 + 2; without pass data the dash takes the first
    // place and the check passes still follow.
    std::string passes = master.passDataPresent ? decimal (master.passCount) : std::string (dash);
    if (master.block.checkPasses != 0)
        passes += " + " + decimal (master.block.checkPasses);
    return makeHelpNote (9, fmt (master.block.gainApplied, MessageUnit::db, 2, SignStyle::explicitSign),
                         { coreText ("helpPasses", { passes }),
                           coreVersionText (coreVersion) + std::string (dot) + fmt (elapsed, MessageUnit::s, 1) });
}

HelpNote HelpNotes::shiftNotes() const
{
    if (! master.costsMeasured)
        return makeHelpNote (10, std::string (dash), { messageText (messageId::masterCostUnavailable) });

    const NoteCosts& c = master.costs;
    std::vector<std::string> lines;
    if (c.shape.counts())
        lines = messageTextsWithId (groups.groups[3], messageId::masterCostShape);
    else
        lines.push_back (reasonText (c.shape.status));

    // The index must lie inside sections, and the rate must be above 0 because it divides the
    // frame numbers below.
    if (c.worstNamed && c.outputRate > 0 && c.worstSection >= 0
        && static_cast<std::size_t> (c.worstSection) < c.sections.size())
    {
        const ComparedSection& s = c.sections[static_cast<std::size_t> (c.worstSection)];
        if (std::isfinite (s.value))
        {
            // Frames over rate give seconds: at 48000, a section from frame 480000 to 960000 runs
            // from 10 s to 20 s.
            const double rate = static_cast<double> (c.outputRate);
            lines.push_back (coreText ("helpLargestShift", { fmt (s.value, MessageUnit::lu, 1),
                                                             formatMinutesSeconds (static_cast<double> (s.firstFrame) / rate),
                                                             formatMinutesSeconds (static_cast<double> (s.endFrame) / rate) }));
        }
    }
    std::uint64_t flagged = 0;
    // Counts sections, not flag values: a flag of 2 adds one, just like a flag of 1.
    for (const ComparedSection& s : c.sections)
        flagged += s.flag != 0 ? 1 : 0;
    lines.push_back (coreText ("helpSectionsCompared", { decimal (flagged) }));
    return makeHelpNote (10, fmt (valueOf (c.shape), MessageUnit::lu, 1), lines);
}

// Measured costs win over a rule-4 landing, which is used only when nothing was measured; with
// neither, the note shows the dash and the unavailable message.
HelpNote HelpNotes::limiterNotes() const
{
    const NoteCosts& c = master.costs;
    if (master.costsMeasured)
    {
        // The readings are fractions: 0.25 becomes 25 for the percent unit, and one that does not
        // count stays empty.
        const auto percentOf = [] (const NoteReading& r) {
            return r.counts() ? std::optional<double> (100.0 * r.value) : std::nullopt;
        };
        std::vector<std::string> lines {
            coreText ("helpLimiterReduction", { fmt (valueOf (c.limiterMedian), MessageUnit::db, 1),
                                                fmt (valueOf (c.limiterP95), MessageUnit::db, 1) }),
            coreText ("helpLimiterActive", { fmt (percentOf (c.limiterActive), MessageUnit::percent, 0),
                                             fmt (percentOf (c.activeShare), MessageUnit::percent, 0) }),
        };
        append (lines, messageTextsWithId (groups.groups[3], messageId::masterCostPumping));
        // pumping has no figure in this note, but a reason is given here when its reading does not
        // count.
        append (lines, reasonTexts ({ &c.limiterMedian, &c.limiterP95, &c.limiterActive, &c.activeShare, &c.pumping }));
        return makeHelpNote (11, fmt (valueOf (c.limiterP95), MessageUnit::db, 1), lines);
    }
    if (master.rule4)
    {
        const double a = master.rule4LimiterAmount;
        // NaN compares false with 0.0, so it is tested by name; both it and a negative amount show
        // as 0.
        return makeHelpNote (11, fmt (std::isnan (a) || a < 0.0 ? 0.0 : a, MessageUnit::db, 1), landingMessages());
    }
    return makeHelpNote (11, std::string (dash), { messageText (messageId::masterCostUnavailable) });
}

HelpNote HelpNotes::bandImpactNote() const
{
    // The crest line comes from master.crest, not from the costs, so it leads the note even when
    // they were not measured.
    std::vector<std::string> lines { translateMessage (crestMessage (master.crest)) };
    if (! master.costsMeasured)
    {
        lines.push_back (messageText (messageId::masterCostUnavailable));
        return makeHelpNote (12, std::string (dash), lines);
    }
    const NoteCosts& c = master.costs;
    append (lines, messageTextsWithId (groups.groups[3], messageId::masterCostCrest));
    lines.push_back (coreText ("helpImpactByBand", { fmt (valueOf (c.bands[0]), MessageUnit::db, 1),
                                                     fmt (valueOf (c.bands[1]), MessageUnit::db, 1),
                                                     fmt (valueOf (c.bands[2]), MessageUnit::db, 1),
                                                     fmt (valueOf (c.bands[3]), MessageUnit::db, 1) }));
    // Five readings missing for the same reason add a single line, since reasonTexts merges
    // repeats.
    append (lines, reasonTexts ({ &c.impact, &c.bands[0], &c.bands[1], &c.bands[2], &c.bands[3] }));
    append (lines, messageTextsWithId (groups.groups[3], messageId::masterCostK2Deferred));
    return makeHelpNote (12, fmt (valueOf (c.impact), MessageUnit::db, 1), lines);
}

// Filters group 0 once per id, so the order is fixed here and not by the order in which the
// messages were stored.
std::vector<std::string> HelpNotes::landingMessages() const
{
    std::vector<std::string> lines = messageTextsWithId (groups.groups[0], messageId::rule4Quiet);
    append (lines, messageTextsWithId (groups.groups[0], messageId::rule4QuietHeld));
    append (lines, messageTextsWithId (groups.groups[0], messageId::rule4AsIs));
    return lines;
}

HelpNote peaqLine (const GradeFigures& grade, std::span<const StoredMessage> damageMessages)
{
    std::vector<std::string> lines = messageTexts (damageMessages);
    // A status other than 1, or a grade for which gradeWords returns nothing, gives the dash and
    // leaves out the ODG line; the damage messages appear either way.
    const std::string_view words = grade.status == 1 ? gradeWords (grade.grade) : std::string_view {};
    if (words.empty())
        return makeHelpNote (13, std::string (dash), lines);
    if (grade.worstOdg.has_value())
        lines.push_back ("PEAQ ODG " + fmt (grade.worstOdg, MessageUnit::none, 2));
    return makeHelpNote (13, std::string (words), lines);
}
} // namespace vantrel::session

/*
 * Translates the core's findings into plain words and numbers and arranges them for the report.
 * `makeCheckedFinding` converts one finding, taking its title from `findingTitle` and its figures
 * from `findingNumbers`, which gives the core's unnamed values a name and unit for each kind.
 * `splitFindings` then groups the converted findings by state and ranks the found ones by the
 * style word set during conversion, so `styleWord` and `classRank` must agree on their spelling.
 */
#include "cli/CheckedMix.h"

#include "core/analysis/FindingMessages.h"
#include "core/messages/MessageTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamblet::cli::check
{
namespace
{
using vantrel::session::Finding;
using vantrel::session::FindingKind;
using vantrel::session::FindingState;
using vantrel::session::HandledBy;

std::string styleWord (vantrel::session::config::FindingClass findingClass)
{
    // A class without a case of its own is shown as a note.
    switch (findingClass)
    {
        case vantrel::session::config::FindingClass::error: return "error";
        case vantrel::session::config::FindingClass::warning: return "warning";
        case vantrel::session::config::FindingClass::reading: return "reading";
        default: return "note";
    }
}

std::string handledByWord (HandledBy stage)
{
    switch (stage)
    {
        case HandledBy::hpf: return "hpf";
        case HandledBy::monoBass: return "monoBass";
        case HandledBy::person: return "person";
        default: return "nothing";
    }
}

int classRank (const std::string& style)
{
    // Lower ranks are listed first. A word that matches none of the three, "reading" included,
    // goes last.
    if (style == "error")
        return 0;
    if (style == "warning")
        return 1;
    if (style == "note")
        return 2;
    return 3;
}

/** A severity that is not a number sorts last, so the order stays a strict weak one. */
double severityKey (double severity)
{
    // NaN compares false with every number, so it would count as equal to both 0.9 and 0.2 while
    // those two differ, and a sort may not be given such an order.
    return std::isnan (severity) ? -std::numeric_limits<double>::infinity() : severity;
}

bool hasPlaces (FindingKind kind)
{
    // These are the kinds whose `instants` are passed on as times; a kind added here gets an "at"
    // part in its detail line.
    return kind == FindingKind::clipping || kind == FindingKind::sibilance;
}
} // namespace

CheckedFinding makeCheckedFinding (FindingKind kind, const Finding& finding)
{
    CheckedFinding checked;
    // The kind's value is used as an index, so `findingKindNames` has to keep the order of the
    // enumeration.
    checked.kind = std::string (vantrel::session::findingKindNames[static_cast<std::size_t> (kind)]);
    checked.name = findingTitle (kind);
    checked.state = finding.state;
    checked.style = styleWord (finding.findingClass);
    const auto message = vantrel::session::findingMessage (kind, finding);
    if (message.present)
        checked.words = vantrel::session::translateEnglish (message.message);
    checked.confidence = finding.confidence;
    checked.severity = finding.severity;
    checked.handledBy = handledByWord (finding.handledBy);
    checked.handled = finding.handled;
    // The reason is filled in for this state only, so a found or absent finding carries none.
    if (checked.state == FindingState::notGraded)
        checked.reason = vantrel::session::reasonText (static_cast<std::uint8_t> (finding.reason));
    // Numbers and places stay empty in the other states, so their values cannot be taken for
    // results.
    if (checked.state == FindingState::found)
    {
        checked.numbers = findingNumbers (kind, finding);
        if (hasPlaces (kind))
        {
            // `detailCount` may exceed the number of places shown: 12 gives three places, 2 gives
            // two and 0 none. The limit also bounds the copy from `instants`, which must hold at
            // least three entries.
            const auto count = std::min<std::uint32_t> (finding.detailCount, 3);
            checked.places.assign (finding.instants.begin(), finding.instants.begin() + count);
        }
    }
    return checked;
}

std::string findingTitle (FindingKind kind)
{
    const Finding fresh;   // not graded, reason 1, class note, every number 0
    // A default finding is used because its message opens with the kind's title. The title
    // therefore follows the message texts, and rewording one of those changes it.
    const auto message = vantrel::session::findingMessage (kind, fresh);
    if (! message.present)
        return std::string (vantrel::session::findingKindNames[static_cast<std::size_t> (kind)]);
    const std::string text = vantrel::session::translateEnglish (message.message);
    const auto colon = text.find (": ");
    // Cuts at the first ": ", so a text such as "Hum: not measured" would give "Hum" and later
    // colons do not matter. Without a ": " the whole text serves as the title.
    if (text.size() >= 2 && colon != std::string::npos)
        return text.substr (0, colon);
    return text;
}

std::vector<FindingNumber> findingNumbers (FindingKind kind, const Finding& f)
{
    // The meaning of value1 to value3 depends on the kind, and this table is where it is set down
    // for the report. The unit text also picks the format in `numberText`: "share" expects a
    // fraction and multiplies it by 100, so 0.25 is written "25.00 %".
    switch (kind)
    {
        case FindingKind::clipping:
            return { { "clips", "", f.value1 }, { "per minute", "/min", f.value2 }, { "clipped share", "share", f.value3 } };
        case FindingKind::dcOffset:
            // For this kind `detailCount` decides whether the left and right values are listed;
            // with any other count only the single offset is given.
            if (f.detailCount == 2)
                return { { "largest offset", "of full scale", f.value1 }, { "left", "of full scale", f.value2 },
                         { "right", "of full scale", f.value3 } };
            return { { "offset", "of full scale", f.value1 } };
        case FindingKind::bitsUnused: return { { "unused low bits", "bits", f.value1 } };
        // Has no figures, so its detail line holds just severity and confidence.
        case FindingKind::dualMono: return {};
        case FindingKind::edgeSilence:
            return { { "silence at the start", "s", f.value1 }, { "silence at the end", "s", f.value2 } };
        case FindingKind::tooQuiet: return { { "loudness", "LUFS", f.value1 } };
        case FindingKind::tooShort: return { { "length", "s", f.value1 }, { "lowest note sought from", "s", f.value2 } };
        case FindingKind::alreadyLimited: return { { "PLR", "dB", f.value1 }, { "bound", "dB", f.value2 } };
        case FindingKind::spectralWall:
            return { { "cutoff", "Hz", f.value1 }, { "drop", "dB", f.value2 }, { "below Nyquist", "share", f.value3 } };
        case FindingKind::loudestLowNote: return { { "MIDI note", "", f.value1 }, { "frequency", "Hz", f.value2 } };
        case FindingKind::lowestLowBand: return { { "MIDI note", "", f.value1 }, { "centre", "Hz", f.value2 } };
        case FindingKind::infraLow: return { { "infra-low share", "share", f.value1 }, { "crossover", "Hz", f.value2 } };
        case FindingKind::wideBass:
            return { { "side share below the crossover", "share", f.value1 }, { "crossover", "Hz", f.value2 } };
        case FindingKind::polarity: return { { "correlation", "", f.value1 }, { "raw side share", "share", f.value2 } };
        case FindingKind::sibilance:
            return { { "excess", "dB", f.value1 }, { "bursts per minute", "/min", f.value2 },
                     { "band against ceiling", "dB", f.value3 } };
        case FindingKind::hum:
        case FindingKind::humWandered:
            return { { "fundamental", "Hz", f.value1 }, { "prominence", "dB", f.value2 },
                     { "power against the programme", "dB", f.value3 } };
    }
    // Reached by a kind without a case above, which is then reported without numbers.
    return {};
}

FindingLists splitFindings (const std::vector<CheckedFinding>& findings)
{
    // The lists hold references, not copies: the caller must keep `findings` alive and unchanged
    // in size while using them, and must not pass a temporary whose lists outlast the call.
    FindingLists lists;
    for (const auto& finding : findings)
    {
        if (finding.state == FindingState::found)
            lists.found.push_back (std::cref (finding));
        else if (finding.state == FindingState::notGraded)
            lists.notMeasured.push_back (std::cref (finding));
        else if (finding.state == FindingState::absent)
            lists.notFound.push_back (std::cref (finding));
    }
    // Stable, so findings equal in class and severity keep their input order. A warning of 0.9, an
    // error of 0.2 and a warning of 0.95 come out as the error, then 0.95, then 0.9: class decides
    // first, and severity only within a class.
    std::stable_sort (lists.found.begin(), lists.found.end(), [] (const CheckedFinding& a, const CheckedFinding& b) {
        const int ra = classRank (a.style), rb = classRank (b.style);
        return ra < rb || (ra == rb && severityKey (a.severity) > severityKey (b.severity));
    });
    return lists;
}
} // namespace tamblet::cli::check

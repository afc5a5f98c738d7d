/*
 * Turns graded findings into catalogue messages with typed arguments and keeps nothing between
 * calls. findingMessages walks the kinds in order and asks findingMessage for each; that one
 * filters by state, names the reason of an ungraded finding through measurementReasonTerm and
 * hands a found one to foundMessage, which picks the message and formats its numbers. What value1
 * to value3, detailCount and the instants mean depends on the kind, so each case must agree with
 * what is stored for that kind. The clipping message also reads the engine tuning, so its wording
 * depends on more than the finding.
 */
#include "core/analysis/FindingMessages.h"

#include "core/analysis/FindingGrading.h"
#include "core/messages/MessageIds.h"
#include "core/tuning/TuningTrap.h"
#include "core/tuning/sections/EngineTuning.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
// The term of finding kind k in the group "observation" is 61 + k.
constexpr std::uint16_t firstObservationTerm = 61;

// The detail values shown as integers are counts and bits: truncated toward zero, and kept within
// the argument's range whatever a damaged finding holds.
MessageArg wholeArg (double value) noexcept
{
    // std::clamp lets a NaN through, and casting a NaN to an integer is undefined, so it is shown
    // as 0 before the clamp is reached.
    if (std::isnan (value))
        return integerArg (0);
    // Just below 2^63 (about 9.223e18), so the clamped value, infinities included, fits a signed
    // 64-bit integer.
    constexpr double largest = 9.2e18;
    return integerArg (static_cast<std::int64_t> (std::trunc (std::clamp (value, -largest, largest))));
}

// A MIDI key truncated toward zero; one that is no key at all shows as absent.
MessageArg noteOf (double key) noexcept
{
    // Written as a negated range test so that a NaN, which fails both comparisons, also ends up
    // absent. The test comes before truncation: -0.5 is absent instead of becoming key 0, while
    // 59.9 becomes 59. The absent mark 128 is one past the largest key.
    if (! (key >= 0.0 && key < 128.0))
        return noteArg (128);
    return noteArg (static_cast<std::uint64_t> (key));
}

MessageArg seconds (double value, std::uint8_t decimals) noexcept
{
    return numberArg (value, MessageUnit::s, decimals);
}

EngineMessage clippingMessage (const Finding& f) noexcept
{
    const MessageArg count = wholeArg (f.value1);
    // Tested before the instants: once value2, the clips per minute, reaches the peak clipper's
    // threshold, the message gives the rate and leaves the instants out, however many there are.
    if (peakClipperBusy (engineTuning()->tuning, f.value2))
        return makeMessage2 (messageId::sourceClipped, count, numberArg (f.value2, MessageUnit::none, 1));
    if (f.detailCount == 0)
        return makeMessage1 (messageId::sourceClips, count);
    if (f.detailCount == 1)
        return makeMessage2 (messageId::sourceClipsAt1, count, seconds (f.instants[0], 0));
    if (f.detailCount == 2)
        return makeMessage3 (messageId::sourceClipsAt2, count, seconds (f.instants[0], 0), seconds (f.instants[1], 0));
    // Three or more details end here, and only the first three instants are shown.
    return makeMessage4 (messageId::sourceClipsAt3, count, seconds (f.instants[0], 0), seconds (f.instants[1], 0),
                         seconds (f.instants[2], 0));
}

EngineMessage dcOffsetMessage (const Finding& f) noexcept
{
    const bool note = f.findingClass == config::FindingClass::note;
    // A detail count of 2 selects the stereo wording, with one number from value2 and one from
    // value3; any other count shows value1 alone. The class only chooses between the note and the
    // stronger wording, never the numbers.
    if (f.detailCount == 2)
        return makeMessage2 (note ? messageId::sourceDcNoteStereo : messageId::sourceDcStereo,
                             numberArg (f.value2, MessageUnit::none, 4), numberArg (f.value3, MessageUnit::none, 4));
    return makeMessage1 (note ? messageId::sourceDcNote : messageId::sourceDc, numberArg (f.value1, MessageUnit::none, 4));
}

EngineMessage sibilanceMessage (const Finding& f) noexcept
{
    const MessageArg excess = numberArg (f.value1, MessageUnit::db, 1);
    const MessageArg rate = numberArg (f.value2, MessageUnit::none, 0);
    // The longer message has room for exactly three instants, so with fewer than three none is
    // shown.
    if (f.detailCount < 3)
        return makeMessage2 (messageId::sourceSibilance, excess, rate);
    return makeMessage5 (messageId::sourceSibilanceAt, excess, rate, seconds (f.instants[0], 0), seconds (f.instants[1], 0),
                         seconds (f.instants[2], 0));
}

EngineMessage foundMessage (FindingKind kind, const Finding& f) noexcept
{
    switch (kind)
    {
        case FindingKind::clipping: return clippingMessage (f);
        case FindingKind::dcOffset: return dcOffsetMessage (f);
        case FindingKind::bitsUnused:
            if (f.findingClass == config::FindingClass::error)
                return makeMessage2 (messageId::sourceShallowMix, wholeArg (f.value1), wholeArg (f.value3));
            return makeMessage1 (messageId::sourceTruncatedBits, wholeArg (f.value1));
        case FindingKind::dualMono: return makeMessage (messageId::sourceDualMono);
        case FindingKind::edgeSilence:
            return makeMessage2 (messageId::sourceEdgeSilence, seconds (f.value1, 1), seconds (f.value2, 1));
        case FindingKind::tooQuiet:
            // Yes/no facts travel in the finding as doubles; comparing with 0.5 reads them without
            // relying on exact equality. The cases for alreadyLimited and loudestLowNote do the
            // same with value3.
            return makeMessage1 (f.value2 > 0.5 ? messageId::sourceGainOnly : messageId::sourceQuiet,
                                 numberArg (f.value1, MessageUnit::lufs, 1));
        case FindingKind::tooShort:
            return makeMessage2 (messageId::sourceShort, seconds (f.value1, 1), seconds (f.value2, 0));
        case FindingKind::alreadyLimited:
            return makeMessage1 (f.value3 > 0.5 ? messageId::sourceLimitedClipped : messageId::sourceLimitedBus,
                                 numberArg (f.value1, MessageUnit::db, 1));
        case FindingKind::spectralWall:
            // The finding holds hertz and the message shows kilohertz: 16000 becomes 16.0.
            return makeMessage1 (messageId::sourceLossy, numberArg (f.value1 / 1000.0, MessageUnit::khz, 1));
        case FindingKind::loudestLowNote:
            if (f.value3 > 0.5)
                return makeMessage1 (messageId::loudestLowEnergy, numberArg (f.value2, MessageUnit::hz, 1));
            return makeMessage1 (messageId::loudestLowNote, noteOf (f.value1));
        case FindingKind::lowestLowBand:
            return makeMessage2 (f.doubtful ? messageId::sourceLowestBandUnsure : messageId::sourceLowestBand,
                                 noteOf (f.value1), numberArg (f.value2, MessageUnit::hz, 1));
        case FindingKind::infraLow:
            if (f.findingClass == config::FindingClass::note)
                return makeMessage1 (messageId::sourceInfraLowNote, numberArg (f.value2, MessageUnit::hz, 0));
            // value1 is a share, so 0.034 is shown as 3.4 percent.
            return makeMessage2 (messageId::sourceInfraLowWarning, numberArg (f.value1 * 100.0, MessageUnit::percent, 1),
                                 numberArg (f.value2, MessageUnit::hz, 0));
        case FindingKind::wideBass:
            return makeMessage1 (messageId::wideBass, numberArg (f.value1 * 100.0, MessageUnit::percent, 0));
        case FindingKind::polarity: return makeMessage (messageId::sourcePolarity);
        case FindingKind::sibilance: return sibilanceMessage (f);
        case FindingKind::hum:
        case FindingKind::humWandered:
            return makeMessage2 (kind == FindingKind::hum ? messageId::sourceHum : messageId::sourceHumWandered,
                                 numberArg (f.value1, MessageUnit::hz, 1), numberArg (f.value2, MessageUnit::db, 0));
    }
    // Every case above returns, so only a kind without a case gets here. The switch has no default
    // label, which lets a compiler warn when a new kind is left out.
    tuningTrap();
}
} // namespace

FindingMessages findingMessages (const Findings& findings) noexcept
{
    FindingMessages messages;
    for (std::size_t k = 0; k < findingKindCount; ++k)
    {
        const auto kind = static_cast<FindingKind> (k);
        const OptionalFindingMessage m = findingMessage (kind, findingSlot (findings, kind));
        if (! m.present)
            continue;
        // Only a present message takes a slot and moves the count, so the slot index falls behind
        // k after the first finding without one. The kind is stored beside the message because the
        // index no longer tells it.
        messages.slots[messages.count] = { kind, m.message };
        ++messages.count;
    }
    return messages;
}

OptionalFindingMessage findingMessage (FindingKind kind, const Finding& finding) noexcept
{
    OptionalFindingMessage m;
    // The state is tested before the kind, so a finding without a message returns quietly even
    // when its kind is out of range.
    if (finding.state != FindingState::notGraded && finding.state != FindingState::found)
        return m;
    if (static_cast<std::size_t> (kind) >= findingKindCount)
        tuningTrap();
    if (finding.state == FindingState::notGraded)
    {
        // Kind number 3 with reason 3 gives the terms 61 + 3 = 64 and 81 + 3 = 84.
        m.message = makeMessage2 (messageId::observationUnmeasured,
                                  termArg (static_cast<std::uint16_t> (firstObservationTerm + static_cast<std::uint16_t> (kind))),
                                  termArg (measurementReasonTerm (static_cast<std::uint8_t> (finding.reason))));
        m.present = true;
    }
    else
    {
        m.message = foundMessage (kind, finding);
        m.present = true;
    }
    return m;
}

// The reason of every ungraded finding is passed here unchecked, so a new reason needs its own
// branch before a finding may carry it; otherwise it runs into the trap at the end.
std::uint16_t measurementReasonTerm (std::uint8_t reason) noexcept
{
    // The first ten reasons have consecutive terms; the three the master jobs added came later.
    if (reason >= 1 && reason <= 10)
        return static_cast<std::uint16_t> (81 + reason);
    if (reason == 11)
        return 144;
    if (reason == 12)
        return 145;
    if (reason == 13)
        return 150;
    tuningTrap();
}
} // namespace vantrel::session

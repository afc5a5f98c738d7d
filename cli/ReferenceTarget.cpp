/*
 * Measures a reference track and turns its loudness and true peak into the levels a master run
 * aims at. measureReference reads, checks and measures the file and gives a target only when a
 * master can be made at those levels; otherwise the error holds the whole sentence to show.
 * applyReference then carries the levels into the options, and the text functions word the
 * readings, the ceiling and the gap to a finished master.
 */
#include "cli/ReferenceTarget.h"

#include "cli/SourceReading.h"
#include "core/chain/TargetLevels.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/messages/MessageTexts.h"
#include "core/messages/NumberFormat.h"
#include "core/messages/RejectionMessages.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tamblet::cli
{
namespace
{
constexpr const char* dash = "\xe2\x80\x94";

std::string reading (std::optional<double> value, const char* unit)
{
    // A reading that is infinite or NaN is shown like an absent one, as a dash with no unit.
    if (! value || ! std::isfinite (*value))
        return dash;
    return fixedNumber (*value, 1, false) + " " + unit;
}

std::string signedDifference (double value)
{
    return std::isfinite (value) ? fixedNumber (value, 1, true) : std::string (dash);
}

// Audio without channels or samples passes, as there is nothing in it to object to; the loudness
// check after the measurement deals with it.
bool allFinite (const brimvale::SourceAudio& audio)
{
    return std::all_of (audio.channels.begin(), audio.channels.end(), [] (const std::vector<float>& channel) {
        return std::all_of (channel.begin(), channel.end(), [] (float sample) { return std::isfinite (sample); });
    });
}

/** The words the mastering session refuses a source with that holds a sample that is not a
    number, so a reference is refused as the same file would be as a source. */
std::string notFiniteText()
{
    vantrel::session::RefusedRequest refusal;
    refusal.code = 12;
    refusal.requestKind = vantrel::session::RequestKind::loadSource;
    const auto message = vantrel::session::rejectionMessage (refusal);
    // The plain words are used only when the session has no message for this refusal.
    return message ? vantrel::session::translateEnglish (*message) : std::string ("a sample is not a number");
}
} // namespace

std::optional<ReferenceTarget> measureReference (const std::string& path, std::string& error)
{
    std::string readError;
    const std::shared_ptr<const brimvale::SourceAudio> audio = readSource (path, readError);
    if (audio == nullptr)
    {
        error = "the reference " + path + ": " + (readError.empty() ? std::string ("could not be read") : readError);
        return std::nullopt;
    }

    // The meters read such samples as silence; a reference must be whole to be matched.
    if (! allFinite (*audio))
    {
        error = "the reference " + path + ": " + notFiniteText();
        return std::nullopt;
    }

    // These pointers borrow the samples from audio, which therefore has to stay alive until the
    // measurement is over.
    std::vector<const float*> pointers;
    for (const auto& channel : audio->channels)
        pointers.push_back (channel.data());
    // The length is taken from the first channel alone, so all channels are expected to be equally
    // long; no channels means a length of 0.
    PcmSource source (audio->sampleRate, pointers,
                      audio->channels.empty() ? 0 : static_cast<std::int64_t> (audio->channels[0].size()));
    std::atomic<bool> neverCancelled { false };
    const MeterRun measured = measureSource (neverCancelled, source, nullptr);
    const LoudnessReport& report = measured.report;
    // The dereferences of loudness and true peak further down rely on this check.
    if (measured.kind != MeterRun::Kind::done || ! report.integratedLufs || ! report.truePeakDbtp)
    {
        error = "the reference " + path + " has no loudness to match (silent, or shorter than 0.4 s)";
        return std::nullopt;
    }

    ReferenceTarget reference;
    reference.path = path;
    reference.integrated = report.integratedLufs;
    reference.truePeak = report.truePeakDbtp;
    reference.lra = report.lraLu;
    reference.plr = report.plrDb;
    reference.loudness = *report.integratedLufs;
    // A master is never let past full scale, however hot the reference peaks.
    reference.peaksOver = *report.truePeakDbtp > 0.0;
    // A peak of +0.4 gives a ceiling of 0.0, while -1.2 stays -1.2. truePeak keeps the uncapped
    // reading for the report.
    reference.ceiling = reference.peaksOver ? 0.0 : *report.truePeakDbtp;
    // The engine masters only to levels within its range; say so before any work rather than
    // let every master be refused.
    if (! vantrel::session::targetLevelsInRange (reference.loudness, reference.ceiling))
    {
        // The text prints the measured peak, though the check used the capped ceiling. A reference
        // peaking at +0.4 is thus refused for its loudness, not for its peak.
        error = "the reference " + path + " cannot be matched: it measures " + fixedNumber (reference.loudness, 1, true)
              + " LUFS, true peak " + fixedNumber (*report.truePeakDbtp, 1, true)
              + " dBTP, and a master is made from -40 to 0 LUFS with a true-peak ceiling from -20 to 0 dBTP";
        return std::nullopt;
    }
    return reference;
}

// Replaces any targets, loudness and ceiling already in the options and keeps the rest. The
// options come by value, so the caller's own stay unchanged.
MasterOptions applyReference (const ReferenceTarget& reference, MasterOptions options)
{
    options.targets = { "own" };
    options.lufs = reference.loudness;
    options.tp = reference.ceiling;
    options.damage = true;
    return options;
}

std::string readingsText (const ReferenceTarget& reference)
{
    return reading (reference.integrated, "LUFS") + ", true peak " + reading (reference.truePeak, "dBTP") + ", LRA "
         + reading (reference.lra, "LU") + ", PLR " + reading (reference.plr, "dB");
}

std::string ceilingText (const ReferenceTarget& reference)
{
    const std::string ceiling = fixedNumber (reference.ceiling, 1, false) + " dBTP: ";
    if (! reference.peaksOver)
        return ceiling + "the reference's true peak";
    // The dash covers a target filled in elsewhere without a peak; measureReference always sets
    // one.
    const std::string peak = reference.truePeak ? fixedNumber (*reference.truePeak, 1, true) + " dBTP" : std::string (dash);
    return ceiling + "the reference peaks at " + peak + ", over " + fixedNumber (0.0, 1, false);
}

// The peak is compared with the reference's measured one, not with the capped ceiling: a master at
// 0.0 against a reference at +0.4 reads -0.4.
std::string differenceText (const ReferenceTarget& reference, const brimvale::MasterResult& master)
{
    return signedDifference (master.integratedLufs - reference.loudness) + " LU, true peak "
         + signedDifference (master.truePeakDbtp - reference.truePeak.value_or (0.0)) + " dB (the master less the reference)";
}

std::string fixedNumber (double value, int decimals, bool sign)
{
    // With one decimal, -0.04 is scaled to -0.4, rounds to -0.0 and ends as 0.0, which prints as
    // "+0.0" when a sign is asked for.
    const double scale = std::pow (10.0, decimals);
    // Adding +0.0 turns a rounded -0.0 into 0.0, so a value just under zero prints unsigned zero.
    const double rounded = std::round (value * scale) / scale + 0.0;
    const std::string text = vantrel::session::formatFixed (rounded, decimals);
    // The sign is judged on the rounded value, so it always fits the digits shown.
    return sign && ! std::signbit (rounded) ? "+" + text : text;
}
} // namespace tamblet::cli

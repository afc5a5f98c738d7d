/*
 * Fills a CompressorTuning from a Binder, one key at a time, with the permitted range beside each
 * key. Plain numbers and flags are read straight into the struct, words pass through readKind, and
 * the pairs under limits pass through readLimit, which holds them in locals first. Both helpers
 * leave the field's earlier value in place when a read is refused.
 */
#include "core/tuning/sections/CompressorTuning.h"

#include <string_view>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }

// The codes in these lists are cast straight to the enumerations in the header, so each must equal
// its enumerator's value: "rms" gives 1, which is DetectorKind::rms.
constexpr Choice detectors[] { { "peak", 0 }, { "rms", 1 } };
constexpr Choice links[] { { "max", 0 }, { "meanPower", 1 } };
constexpr Choice modes[] { { "downCompress", 0 }, { "upCompress", 1 }, { "downExpand", 2 } };
constexpr Choice thresholdSources[] { { "shortTermP95", 0 } };
constexpr Choice confidences[] { { "low", 0 }, { "medium", 1 }, { "high", 2 } };

// Reads a choice into an enumeration field, leaving the field as it was when the word is refused.
template <typename Kind>
void readKind (Binder& section, std::string_view key, Kind& out, std::span<const Choice> choices)
{
    std::int32_t code = 0;
    if (section.readChoice (key, code, choices))
        out = static_cast<Kind> (code);
}

// A limit table: min then max within bounds. A half-read or reversed pair is not kept, so that
// no pair the chain sees has its ends the wrong way round.
void readLimit (Binder& limits, std::string_view key, std::array<double, 2>& out, const NumberBounds& bounds)
{
    limits.readSection (key, false, [&out, &bounds] (Binder& limit) {
        double min = 0.0;
        double max = 0.0;
        // Both ends are read before either result is tested, so a bad min does not stop max from
        // being checked too.
        const bool hasMin = limit.readNumber ("min", min, bounds);
        const bool hasMax = limit.readNumber ("max", max, bounds);
        if (! hasMin || ! hasMax)
            return;
        // Equal ends are refused as well: 5 and 5 fail, 5 and 5.1 pass. The refusal is put on max.
        if (! (max > min))
        {
            limit.refuse ("max", RefusalReason::OutOfOrder);
            return;
        }
        out = { min, max };
    });
}
} // namespace

void bindCompressor (Binder& section, CompressorTuning& out)
{
    readKind (section, "detector", out.detector, detectors);
    section.readNumber ("rmsWindowMs", out.rmsWindowMs, closed (0.1, 1000.0));
    readKind (section, "link", out.link, links);
    readKind (section, "mode", out.mode, modes);
    section.readNumber ("rangeDb", out.rangeDb, closed (0.0, 120.0));
    section.readNumber ("makeupDb", out.makeupDb, closed (-24.0, 24.0));
    section.readBool ("autoMakeup", out.autoMakeup);
    section.readNumber ("lookaheadMs", out.lookaheadMs, closed (0.0, 20.0));
    section.readNumber ("sidechainHpfHz", out.sidechainHpfHz, closed (0.0, 1000.0));
    readKind (section, "thresholdFrom", out.thresholdFrom, thresholdSources);

    section.readSection ("limits", false, [&out] (Binder& limits) {
        readLimit (limits, "threshOffset", out.limits.threshOffset, closed (-60.0, 60.0));
        readLimit (limits, "attack", out.limits.attack, closed (0.01, 1000.0));
        // The false flag switches the upper bound off, so the 0.0 before it is not a limit; a
        // release of 5000 ms is accepted.
        readLimit (limits, "release", out.limits.release, { 1.0, true, 0.0, false });
        readLimit (limits, "knee", out.limits.knee, closed (0.0, 48.0));
    });

    section.readSection ("tempo", false, [&out] (Binder& tempo) {
        tempo.readNumber ("bpmWhenUnsure", out.tempo.bpmWhenUnsure, closed (20.0, 400.0));
        readKind (tempo, "trustedConfidence", out.tempo.trustedConfidence, confidences);
    });
}
} // namespace vantrel::session::config

#pragma once

#include "cli/MasterOptions.h"
#include "core/jobs/MasterResult.h"

#include <optional>
#include <string>

namespace tamblet::cli
{
/** A measured reference track, whose loudness and true peak a master run is made to match. It
    exists only with both an integrated loudness and a true peak. */
struct ReferenceTarget
{
    /** The reference's path exactly as typed. */
    std::string path;
    /** Integrated loudness, LUFS. */
    std::optional<double> integrated;
    /** True peak, dBTP. */
    std::optional<double> truePeak;
    /** Loudness range, LU. */
    std::optional<double> lra;
    /** Peak-to-loudness ratio, dB. */
    std::optional<double> plr;
    /** The loudness to master to: the integrated loudness. */
    double loudness = 0.0;
    /** The ceiling to master to: the true peak, capped at 0.0 dBTP. */
    double ceiling = 0.0;
    /** The true peak is above 0.0 dBTP, so the ceiling was capped. */
    bool peaksOver = false;
};

/** Reads the reference whole and measures it. Fails with `error` set to "the reference ", the
    path, ": " and the reader's message when it cannot be read, or to "the reference ", the path
    and " has no loudness to match (silent, or shorter than 0.4 s)" when the measurement gives no
    integrated loudness or no true peak. A reference holding a sample that is not a number is
    refused in the words the mastering session refuses such a source with, and one whose
    loudness or capped ceiling lies outside the levels the engine masters to (-40 to 0 LUFS, -20
    to 0 dBTP) with its readings and that range. */
std::optional<ReferenceTarget> measureReference (const std::string& path, std::string& error);

/** The options to master with: the own target at the reference's loudness and ceiling, graded.
    The values stand as measured, off the own target's grids. */
MasterOptions applyReference (const ReferenceTarget& reference, MasterOptions options);

/** "-16.0 LUFS, true peak -1.2 dBTP, LRA 5.0 LU, PLR 14.8 dB"; an absent reading reads "—". */
std::string readingsText (const ReferenceTarget& reference);

/** The ceiling and where it comes from: "-1.0 dBTP: the reference's true peak", or when capped
    "0.0 dBTP: the reference peaks at +0.4 dBTP, over 0.0". */
std::string ceilingText (const ReferenceTarget& reference);

/** The master less the reference, signed: "+0.0 LU, true peak -0.3 dB (the master less the
    reference)"; an absent reference peak counts as 0, a master reading that is not finite reads
    "—". */
std::string differenceText (const ReferenceTarget& reference, const brimvale::MasterResult& master);

/** The value rounded at `decimals` places with halves away from zero and written in fixed
    notation, never as "-0"; with `sign` a "+" goes before a value that is not negative. */
std::string fixedNumber (double value, int decimals, bool sign);
} // namespace tamblet::cli

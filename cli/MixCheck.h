#pragma once

#include "cli/CheckedMix.h"
#include "core/jobs/SourceAudio.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace tamblet::cli::check
{
/** Called with the share done, 0..1, never decreasing. */
using CheckProgress = std::function<void (double)>;

/** What the session part of a check gives: the seventeen findings, or why there are none. */
struct MixCheckResult
{
    std::vector<CheckedFinding> findings;
    std::string failure;
};

/** Loads the audio into a private mastering session, steps it in batches of 16 until it is
    analysed and turns its seventeen findings into `CheckedFinding`s. The cancel flag is read
    before every batch; progress is reported only when it grows. A refused load fails with the
    session's reason in English, as a master of the same audio says it; a session that falls
    idle before the analysis fails with the failure it posted, or, when it posted none but graded
    findings (a source too short or too quiet to be analysed), gives those findings and no
    failure. */
MixCheckResult runMixCheck (const brimvale::SourceAudio& audio, const std::atomic<bool>& cancel,
                            const CheckProgress& progress);

/** Reads the file whole, measures its loudness with the meters and runs the mix check on it.
    The cancel flag is only read: once after the file is read and before every session batch. */
CheckedMix checkFile (const std::string& path, const std::atomic<bool>& cancel, const CheckProgress& progress);
} // namespace tamblet::cli::check

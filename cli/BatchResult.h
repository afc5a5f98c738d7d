#pragma once

#include "core/jobs/DamageResult.h"
#include "core/jobs/FitResult.h"
#include "core/jobs/MasterResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** The precise round's end for one job: how the Knee fit ended, its takes, and the more careful
    master when it stepped back to one. */
struct PreciseResult
{
    /** `FitResult::steppedBack`, `keptStart` or `otherEnd` (also when the fit never ran). */
    std::uint8_t outcome = brimvale::FitResult::otherEnd;
    /** The fit's takes, in the order the fit reports them. */
    std::vector<brimvale::FitPoint> steps;
    /** Index of the kept step; -1 when none. */
    std::int32_t chosen = -1;
    /** Full path of the written careful master; empty when none. */
    std::string file;
    /** Its format text ("WAV 24-bit, 48000 Hz"). */
    std::string format;
    /** Why it was not written. */
    std::string failure;
    /** The careful master, its samples released once written. */
    std::optional<brimvale::MasterResult> master;
    /** Its damage grade. */
    std::optional<brimvale::DamageResult> damage;
};

/** What a master batch gives for one job: the file it wrote, or why none. */
struct BatchResult
{
    /** The source's full path. */
    std::string source;
    /** The job's target key. */
    std::string target;
    /** The target's name; the key when the key is not listed. */
    std::string name;
    /** Full path of the written master; empty when no file was written. */
    std::string file;
    /** The written file's format text; empty when none. */
    std::string format;
    /** Why no file was written; empty when one was. */
    std::string failure;
    /** The options that were not applied to this job; empty when none. */
    std::string note;
    /** What was read of a damaged source (`sourceDamageText`); empty for a whole one. */
    std::string sourceDamage;
    /** Refused because the source clips and no consent was given. */
    bool clipRefused = false;
    /** The made master, its samples released once written. */
    std::optional<brimvale::MasterResult> master;
    /** Its damage grade, when graded. */
    std::optional<brimvale::DamageResult> damage;
    /** The precise round's result, when there was one for this job. */
    std::optional<PreciseResult> precise;
};
} // namespace tamblet::cli

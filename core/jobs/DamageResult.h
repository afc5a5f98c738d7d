#pragma once

#include "core/messages/HelpNote.h"
#include "core/messages/MasterLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::brimvale
{
/** The objective figures of a graded master's damage. */
struct DamageScore
{
    /** The worst window's objective difference grade. */
    double odg = 0.0;
    /** The share (0..1) of graded windows below the first grade floor, when known. */
    std::optional<double> audibleShare;
};

/** A master's damage as its grading found it. */
struct DamageResult
{
    /** 0 when the master was not graded, else the grade 1..5. */
    std::uint8_t grade = 0;
    /** The grade's words; empty when not graded. */
    std::string gradeWords;
    /** Present when graded with an objective difference grade. */
    std::optional<DamageScore> score;
    /** Log lines written since the previous report. */
    std::vector<vantrel::session::LogLine> lines;
    /** The damage note (kind 13). */
    vantrel::session::HelpNote reading;
};
} // namespace tamblet::brimvale

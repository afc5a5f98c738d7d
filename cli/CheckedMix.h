#pragma once

#include "core/analysis/Finding.h"
#include "core/measure/LoudnessReport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::cli::check
{
/** One number of a found finding, as the report writes it. */
struct FindingNumber
{
    std::string name;
    std::string unit;   ///< may be empty; "share" and "of full scale" are written their own way
    double value = 0.0;
};

/** One finding of a mix check as the tool shows it. */
struct CheckedFinding
{
    std::string kind;          ///< the kind's key word, such as "dcOffset"
    std::string name;          ///< the kind's English title (`findingTitle`)
    vantrel::session::FindingState state = vantrel::session::FindingState::notGraded; ///< not graded: not measured
    std::string style;         ///< "error", "warning", "note" or "reading"
    std::string words;         ///< the finding's English message; empty when it has none
    std::string reason;        ///< not measured: why; empty otherwise
    double confidence = 0.0;   ///< 0..1
    double severity = 0.0;     ///< 0..1
    std::string handledBy;     ///< "hpf", "monoBass", "person" or "nothing"
    bool handled = false;      ///< that stage is on
    std::vector<FindingNumber> numbers; ///< found only, by kind
    std::vector<double> places;         ///< found clipping and sibilance only: up to three times, in seconds
};

/** The result of checking one file. */
struct CheckedMix
{
    std::string file;                          ///< the path exactly as given
    std::string failure;                       ///< empty when the file was checked
    std::optional<LoudnessReport> loudness;    ///< present when the meters measured the audio
    std::vector<CheckedFinding> findings;      ///< one per kind, in kind order, once the analysis finished
    std::string engineFailure;                 ///< the session part's failure, also in `failure`
    std::string sourceDamage;                  ///< what was read of a damaged source; empty for a whole one
};

/** The findings of a mix sorted for the report: found ones by class, then by falling severity,
    ties in kind order; the others in kind order. The references point into the mix's list. */
struct FindingLists
{
    std::vector<std::reference_wrapper<const CheckedFinding>> found;
    std::vector<std::reference_wrapper<const CheckedFinding>> notMeasured;
    std::vector<std::reference_wrapper<const CheckedFinding>> notFound;
};

/** A core finding as the tool shows it. */
CheckedFinding makeCheckedFinding (vantrel::session::FindingKind kind, const vantrel::session::Finding& finding);

/** The kind's English name: what its not-measured message says before ": ", else its key word. */
std::string findingTitle (vantrel::session::FindingKind kind);

/** The numbers a found finding of this kind shows, in the order they are written. */
std::vector<FindingNumber> findingNumbers (vantrel::session::FindingKind kind, const vantrel::session::Finding& finding);

/** Splits the findings by state and sorts the found ones for the report. */
FindingLists splitFindings (const std::vector<CheckedFinding>& findings);
} // namespace tamblet::cli::check

#pragma once

#include "core/tuning/Binder.h"
#include "core/tuning/ConfigProblem.h"
#include "core/tuning/ConfigTree.h"
#include "core/tuning/sections/TargetRecord.h"
#include "core/tuning/sections/TuningSections.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session::config
{
/** The built-in documents in bound form, with every problem met on the way. A value: moved into
    its owner and read only thereafter. */
struct Loaded
{
    std::string defaultTarget;      ///< the key of the default target row
    std::vector<std::string> main;  ///< the row keys of the main list
    std::vector<TargetRecord> rows; ///< the target rows, in the order of the targets table
    EditRange editLufs;             ///< where a user may edit the target loudness
    EditRange editTp;               ///< where a user may edit the true-peak ceiling
    std::vector<TargetNote> notes;  ///< in the order of the notes table
    TuningSections tuning;          ///< the bound tuning, with the band shapes of the bands document
    std::vector<Problem> problems;  ///< tuning's first, then the targets', then the bands'

    /** True exactly when the documents bound without a problem. */
    bool bound() const noexcept { return problems.empty(); }

    /** The first row whose key has exactly these bytes, or null. The pointer lives as long as
        this record's rows are left alone. */
    const TargetRecord* findTarget (std::string_view key) const noexcept;
};

/** Document numbers of the public problems. */
enum class DocumentNumber : std::uint8_t { targets = 0, tuning = 1, bands = 2 };

/** Document ids stamped into the positions of the trees copied from the built-in documents. */
enum DocumentId : std::int32_t { targetsDocumentId = 1, tuningDocumentId = 2, bandsDocumentId = 3 };

/** Copies the compiled documents into trees and binds them. */
Loaded load();

/** The compiled documents bound once for the whole process, on first use. */
const Loaded& builtInLoaded();

/** Binds whichever of the three trees are given, tuning first (the targets take two bounds from
    it), then targets, then bands; collects every problem instead of stopping. */
Loaded bind (const Tree* targets, const Tree* tuning, const Tree* bands);

/** Appends the binder's problems as public problems of one document. A refusal reason outside
    the known ones is an internal fault and stops the program. */
void collectProblems (const std::vector<BinderProblem>& found, DocumentNumber document, std::vector<Problem>& out);
} // namespace vantrel::session::config

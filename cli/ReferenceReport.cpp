/*
 * Prints the reference's readings once, then the results in the order given, each with its
 * distance from the reference where a written master allows one.
 */
#include "cli/ReferenceReport.h"

#include "cli/LineEscape.h"
#include "cli/MasterReport.h"

namespace tamblet::cli
{
void printReferenceReport (std::ostream& out, const ReferenceTarget& reference, const std::vector<BatchResult>& results)
{
    out << "Reference " << escapeForLine (reference.path) << '\n';
    reportRow (out, "Readings", readingsText (reference));
    reportRow (out, "Ceiling", ceilingText (reference));
    for (const BatchResult& result : results)
    {
        out << '\n';
        printMasterReport (out, result);
        // differenceText reads the master's values, so a result without a master must not reach
        // it.
        if (! result.file.empty() && result.master.has_value())
            reportRow (out, "Difference", differenceText (reference, *result.master));
    }
}
} // namespace tamblet::cli

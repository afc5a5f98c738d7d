/*
 * Prints one job's result as a block of labelled rows in a fixed order. printMasterReport writes
 * the head line and then either the failure or the rows of the made file, with the precise search
 * last. Readings are found by title, so the titles used here must equal the notes' labels exactly;
 * one that is not found prints as a dash and stops nothing. The rows go through reportRow, which
 * keeps the values in one column.
 */
#include "cli/MasterReport.h"

#include "cli/LineEscape.h"
#include "cli/TextLayout.h"
#include "core/jobs/FitResult.h"
#include "core/messages/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace tamblet::cli
{
namespace
{
using vantrel::session::HelpNote;

// With the two leading blanks, values start after 14 characters.
constexpr std::size_t labelWidth = 12;
const std::string emDash = "\u2014";

// Gives a pointer into the caller's vector, or null: it holds only while that vector lives
// unchanged. With duplicate labels the first one wins.
const HelpNote* findNote (std::string_view title, const std::vector<HelpNote>& readings)
{
    const auto found = std::find_if (readings.begin(), readings.end(), [title] (const HelpNote& note) { return note.label == title; });
    return found != readings.end() ? &*found : nullptr;
}

std::string numberOrDash (double value, int decimals)
{
    return std::isfinite (value) ? vantrel::session::formatFixed (value, decimals) : std::string ("-");
}

// The file's rows appear only for the outcome steppedBack; any other outcome shows just its
// sentence and the steps tried.
void printPreciseBlock (std::ostream& out, const BatchResult& result, const PreciseResult& precise)
{
    out << '\n' << escapeForLine (result.source) << " -> " << escapeForLine (result.name) << ", precise\n";
    reportRow (out, "Fit", brimvale::fitOutcomeSentence (precise.outcome));
    if (precise.outcome == brimvale::FitResult::steppedBack)
    {
        // An empty file path means that nothing was written; the stored reason is shown, or a
        // general one when that is empty too.
        if (precise.file.empty())
        {
            reportRow (out, "Failed", precise.failure.empty() ? std::string ("no master was made") : escapeForLine (precise.failure));
        }
        else if (precise.master.has_value())
        {
            reportRow (out, "File", escapeForLine (precise.file));
            reportRow (out, "Format", precise.format);
            reportRow (out, "LUFS", noteText ("Integrated", precise.master->readings));
            reportRow (out, "TP", noteText ("True peak", precise.master->readings));
            if (precise.damage.has_value())
                reportRow (out, "Damage", damageText (*precise.damage));
        }
    }
    // A negative chosen marks no step as kept. With chosen 1, only the second row ends in
    // kept=yes.
    for (std::size_t i = 0; i < precise.steps.size(); ++i)
        reportRow (out, "Fit step", fitStepLine (precise.steps[i], precise.chosen >= 0 && static_cast<std::size_t> (precise.chosen) == i));
}
} // namespace

// The value is written as it stands, so a line feed in it would break the row: callers pass file
// names and failure texts through escapeForLine first.
void reportRow (std::ostream& out, const std::string& label, const std::string& value)
{
    out << "  " << leftAligned (label, labelWidth) << value << '\n';
}

std::string noteText (std::string_view title, const std::vector<HelpNote>& readings)
{
    const HelpNote* note = findNote (title, readings);
    return note != nullptr ? note->value : emDash;
}

std::vector<std::string> noteLines (std::string_view title, const std::vector<HelpNote>& readings)
{
    std::vector<std::string> lines;
    const HelpNote* note = findNote (title, readings);
    if (note == nullptr)
        return lines;
    std::string_view detail = note->detail;
    // Cuts one line off the front in each round: "a\n\nb" gives "a" and "b". The last piece has no
    // line feed, and there end + 1 would wrap to 0 and repeat it for ever, hence the test for
    // npos.
    while (! detail.empty())
    {
        const std::size_t end = detail.find ('\n');
        const std::string_view line = detail.substr (0, end);
        if (! line.empty())
            lines.emplace_back (line);
        detail = end == std::string_view::npos ? std::string_view() : detail.substr (end + 1);
    }
    return lines;
}

// An ODG of -1.234 gives "1.23 " before the words, and one of -5 gives "4.00 ". Without a grade or
// a finite ODG the words stand alone.
std::string damageText (const brimvale::DamageResult& damage)
{
    std::string text;
    if (damage.grade != 0 && damage.score.has_value() && std::isfinite (damage.score->odg))
        text = vantrel::session::formatFixed (std::clamp (-damage.score->odg, 0.0, 4.0), 2) + " ";
    return text + (damage.reading.value.empty() ? emDash : damage.reading.value);
}

std::string fitStepLine (const brimvale::FitPoint& step, bool kept)
{
    return "drive=" + numberOrDash (step.driveDb, 2) + " lufs=" + numberOrDash (step.lufs, 2) + " damage="
         + numberOrDash (step.damage, 3) + " price=" + numberOrDash (step.stepUp, 3) + " threshold="
         + numberOrDash (step.threshold, 3) + " passed=" + (step.passed ? "yes" : "no") + " made=" + std::to_string (step.take)
         + " kept=" + (kept ? "yes" : "no");
}

void printMasterReport (std::ostream& out, const BatchResult& result)
{
    out << escapeForLine (result.source) << " -> " << escapeForLine (result.name) << '\n';
    if (! result.note.empty())
        reportRow (out, "Note", result.note);
    if (! result.sourceDamage.empty())
        reportRow (out, "Source", result.sourceDamage);
    // Without a file there are no readings to show, and the return also leaves out the precise
    // block.
    if (result.file.empty())
    {
        reportRow (out, "Failed", escapeForLine (result.failure));
        return;
    }
    // Stands in for a missing master, so that each lookup below gives a dash and the empty
    // optional is not read. It is static because readings keeps a reference.
    static const std::vector<HelpNote> none;
    const std::vector<HelpNote>& readings = result.master.has_value() ? result.master->readings : none;
    reportRow (out, "File", escapeForLine (result.file));
    reportRow (out, "Format", result.format);
    reportRow (out, "Target", noteText ("Target", readings) + ", ceiling " + noteText ("Ceiling", readings));
    reportRow (out, "LUFS", noteText ("Integrated", readings));
    reportRow (out, "TP", noteText ("True peak", readings));
    reportRow (out, "LRA", noteText ("LRA", readings));
    reportRow (out, "PLR", noteText ("PLR", readings));
    reportRow (out, "Gain", noteText ("Gain applied", readings));
    // Joins the reading's value and its detail lines into one row: the value "2" with the lines
    // "A" and "B" reads "2; A; B".
    std::string devices = noteText ("Devices", readings);
    for (const std::string& line : noteLines ("Devices", readings))
        devices += "; " + line;
    reportRow (out, "Devices", devices);
    if (result.damage.has_value())
        reportRow (out, "Damage", damageText (*result.damage));
    // The value of this reading is already in the LUFS row; here its detail lines follow, one row
    // each.
    for (const std::string& line : noteLines ("Integrated", readings))
        reportRow (out, "Said", line);
    if (result.precise.has_value())
        printPreciseBlock (out, result, *result.precise);
}
} // namespace tamblet::cli

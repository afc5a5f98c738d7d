#pragma once

#include "cli/BatchResult.h"
#include "core/messages/HelpNote.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::cli
{
// The block printed for each job of a master run: the file made for the target, its format,
// readings and devices, its damage, what the engine said of the landing, and the precise search.

/** Two blanks, the label padded to 12 characters (a longer one stands whole), the value and a
    line feed. */
void reportRow (std::ostream& out, const std::string& label, const std::string& value);

/** The text of the first reading titled `title`; "—" when none is. */
std::string noteText (std::string_view title, const std::vector<vantrel::session::HelpNote>& readings);

/** The detail lines of the first reading titled `title`, empty pieces dropped; none when no
    reading is. */
std::vector<std::string> noteLines (std::string_view title, const std::vector<vantrel::session::HelpNote>& readings);

/** "Damage" row's value: minus the ODG clamped to 0..4 with two decimals and a blank, when the
    grade has a finite ODG, then the grade's words. */
std::string damageText (const brimvale::DamageResult& damage);

/** One take of the precise search: "drive=1.50 lufs=-9.20 damage=0.310 price=0.120
    threshold=0.200 passed=yes made=2 kept=no"; a number that is not finite reads "-". */
std::string fitStepLine (const brimvale::FitPoint& step, bool kept);

/** Writes the result's block: the head line "<source> -> <name>", the note, then a "Failed" row,
    or the file's rows (file, format, target, readings, devices, damage, what was said) and the
    precise block. */
void printMasterReport (std::ostream& out, const BatchResult& result);
} // namespace tamblet::cli

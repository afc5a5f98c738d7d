#pragma once

#include "cli/Command.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::cli
{
/** Decides what a command line means and runs the chosen command: the top-level usage, the
    version, a command's help page, a command by its word, the first command for a file, or an
    unknown command with a suggestion. One per process. */
class App
{
public:
    /** `programName` begins every message; `version` is what --version prints after it. */
    App (std::string programName, std::string version);

    /** Appends a command and takes it over; the first command added is the default one. */
    void add (std::unique_ptr<Command> command);

    /** Runs the command line given by the words after the program's name and returns the exit
        code: 0 done, 1 a command did part of its work, 2 the command line is wrong. When `out`
        refused a write or the closing flush, a line "<program> [<command>]: cannot write the
        output[: <the system's reason>]" goes to `err` and a 0 becomes 1. */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

    /** Writes the top-level usage: the commands with their summaries and how to get help. */
    void printUsage (std::ostream& stream) const;

    /** Writes a command's help page. */
    void printHelpPage (const Command& command, std::ostream& stream) const;

    /** Writes a command's usage lines, the first one behind `prefix` and the others indented
        to match it. */
    void printCommandUsage (const Command& command, std::string_view prefix, std::ostream& stream) const;

    /** Writes that `word` is no command, with the nearest command's name when one is close, to
        the error stream of the current run, and returns 2. */
    int reportUnknownCommand (std::string_view word);

    /** The name of the first command within edit distance 2 of `word` that no other is nearer
        than; empty when none is that near. */
    std::string nearestCommand (std::string_view word) const;

private:
    int route (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
    int runCommand (Command& command, const std::vector<std::string>& arguments, std::ostream& out);
    Command* find (std::string_view word) const;

    std::string programName;
    std::string version;
    std::vector<std::unique_ptr<Command>> commands;
    std::ostream* errors = nullptr;
    const Command* current = nullptr; ///< the command the current run chose, if any
};

/** Whether a first word is to be taken as a file for the default command: it contains '.', '/'
    or '\', or the file system has an entry of any kind at that path (links followed). */
bool looksLikeFile (const std::string& word);
} // namespace tamblet::cli

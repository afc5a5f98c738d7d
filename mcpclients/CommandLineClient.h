#pragma once

#include "mcpclients/Client.h"
#include "mcpclients/FileClient.h"
#include "mcpclients/FileText.h"
#include "mcpclients/Programs.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::mcpclients
{
/** An AI client with a program of its own ("claude", "codex") that adds and removes the entry;
    its file client reads the state, checks what the program did and stands in whenever the
    program is not found or did not run. */
class CommandLineClient final : public Client
{
public:
    /** What one run of the program came to. */
    struct Outcome
    {
        /** Empty when it ran and exited with 0; else what went wrong ("claude exited with 3: ...",
            "claude was stopped: it did not finish in 30 s", "claude could not be started"). */
        std::string problem;
        /** False when it could not be started, did not finish in time, or exited with 126 or
            127: the file is edited instead, and the problem says why. */
        bool ran = false;
    };

    /** `addReplaces`: the program's add replaces an entry that is there, so no remove runs first. */
    CommandLineClient (std::unique_ptr<FileClient> file, std::shared_ptr<const Programs> programs, std::string program,
                       std::vector<std::string> addArguments, std::vector<std::string> removeArguments, bool addReplaces);

    /** The file client's state; installed also when only the program is found. */
    Status status() const override;

    /** Runs the program's add (after its remove, when it cannot replace an entry) and reads the
        file again. An entry there already that holds more than its command and arguments (an
        env, other keys) is edited in the file instead, which keeps the rest byte for byte. A
        program that did not run leaves the edit to the file client, and the result says so:
        "<why>; the entry was written into <config> directly instead". An entry the program
        removed is put back when its add fails, and the result says that as well. */
    std::string add (const std::filesystem::path& command) const override;

    /** Runs the program's remove and reads the file again: an entry still there is reported as
        "<program> did not remove it from <config>". A program that did not run leaves the edit to
        the file client, and the result says so, as for add. */
    std::string remove() const override;

    /** Runs `executable` with `arguments`. */
    Outcome runProgram (const std::filesystem::path& executable, const std::vector<std::string>& arguments) const;

private:
    /** An entry the program removed to make way for the new one. */
    struct Replaced
    {
        std::filesystem::path command;
        /** The file before the remove, and right after it. */
        FileText with;
        FileText without;
    };

    std::string editedInstead (const std::string& why, const std::string& fileProblem, const char* done) const;
    std::string putBack (const std::string& problem, const std::optional<Replaced>& replaced) const;

    std::unique_ptr<FileClient> file;
    std::shared_ptr<const Programs> programs;
    std::string program;
    std::vector<std::string> addArguments;
    std::vector<std::string> removeArguments;
    bool addReplaces;
};

/** The output's first line: from its first byte that is not a space, tab, CR or LF up to the next
    CR or LF. */
std::string_view firstOutputLine (std::string_view output);
} // namespace tamblet::mcpclients

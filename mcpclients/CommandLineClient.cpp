#include "mcpclients/CommandLineClient.h"

#include "mcpclients/ClientPaths.h"

namespace tamblet::mcpclients
{
CommandLineClient::CommandLineClient (std::unique_ptr<FileClient> fileClient, std::shared_ptr<const Programs> service,
                                      std::string programName, std::vector<std::string> add,
                                      std::vector<std::string> remove, bool replaces)
    : file (std::move (fileClient)),
      programs (std::move (service)),
      program (std::move (programName)),
      addArguments (std::move (add)),
      removeArguments (std::move (remove)),
      addReplaces (replaces)
{
}

Status CommandLineClient::status() const
{
    auto status = file->status();
    // Without its folder the client is not looked for at all: its program would edit files
    // this program cannot even name.
    if (! status.installed && file->folderProblem().empty())
        status.installed = ! programs->find (program).empty();
    return status;
}

std::string CommandLineClient::add (const std::filesystem::path& command) const
{
    if (! file->folderProblem().empty())
        return file->folderProblem();
    const auto executable = programs->find (program);
    if (executable.empty())
        return file->add (command);

    const auto before = file->status();
    if (! before.problem.empty())
        return before.problem;
    if (before.registered && samePath (before.registeredCommand.string(), command.string()))
        return {};

    if (before.registered && ! addReplaces)
    {
        const auto removed = runProgram (executable, removeArguments);
        if (! removed.ran)
            return file->add (command);
        if (! removed.problem.empty())
            return removed.problem;
    }

    auto arguments = addArguments;
    arguments.push_back ("--");
    arguments.push_back (command.string());
    arguments.push_back ("mcp");
    const auto added = runProgram (executable, arguments);
    if (! added.ran)
        return file->add (command);
    if (! added.problem.empty())
        return added.problem;

    const auto after = file->status();
    if (after.registered && samePath (after.registeredCommand.string(), command.string()))
        return {};
    return program + " did not add it to " + file->configFile().string();
}

std::string CommandLineClient::remove() const
{
    if (! file->folderProblem().empty())
        return file->folderProblem();
    const auto executable = programs->find (program);
    if (executable.empty())
        return file->remove();

    const auto before = file->status();
    if (! before.problem.empty())
        return before.problem;
    if (! before.registered)
        return {};

    const auto removed = runProgram (executable, removeArguments);
    if (! removed.ran)
        return file->remove();
    if (! removed.problem.empty())
        return removed.problem;

    // An exit code of 0 is no proof: the entry may still be there (a second one of the same name,
    // or a program that edits another file).
    const auto after = file->status();
    if (! after.problem.empty())
        return after.problem;
    if (after.registered)
        return program + " did not remove it from " + file->configFile().string();
    return {};
}

CommandLineClient::Outcome CommandLineClient::runProgram (const std::filesystem::path& executable,
                                                          const std::vector<std::string>& arguments) const
{
    std::vector<std::string> line;
    line.reserve (arguments.size() + 1);
    line.push_back (executable.string());
    line.insert (line.end(), arguments.begin(), arguments.end());

    const auto run = programs->run (line);
    Outcome outcome;
    if (run.exitCode == -1 || run.exitCode == 126 || run.exitCode == 127)
        return outcome;
    outcome.ran = true;
    if (run.exitCode != 0)
        outcome.problem = program + " exited with " + std::to_string (run.exitCode) + ": "
                        + std::string (firstOutputLine (run.output));
    return outcome;
}

std::string_view firstOutputLine (std::string_view output)
{
    const auto start = output.find_first_not_of (" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    const auto end = output.find_first_of ("\r\n", start);
    return output.substr (start, end == std::string_view::npos ? std::string_view::npos : end - start);
}
} // namespace tamblet::mcpclients

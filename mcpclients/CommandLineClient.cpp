#include "mcpclients/CommandLineClient.h"

#include "mcpclients/ClientPaths.h"
#include "mcpclients/ConfigLock.h"
#include "mcpclients/SafeRewrite.h"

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
    // The program writes its entry afresh from its command line, which carries the command and
    // "mcp" alone, so the user's env and other keys would be lost; handing them to it as arguments
    // would show their secrets to every process of the machine. The file's own edit sets only the
    // command and the arguments, under the lock.
    if (before.registered && file->entryHoldsMore())
        return file->add (command);

    // The program refuses to add over an entry of the same name, so the old one goes first; what
    // the file held with it, and without it, is kept so that it can be put back if the add fails.
    std::optional<Replaced> replaced;
    if (before.registered && ! addReplaces)
    {
        Replaced old { before.registeredCommand, readWholeFile (file->configFile()), {} };
        const auto removed = runProgram (executable, removeArguments);
        if (! removed.ran)
            return editedInstead (removed.problem, file->add (command), "written into");
        if (! removed.problem.empty())
            return removed.problem;
        old.without = readWholeFile (file->configFile());
        replaced = std::move (old);
    }

    auto arguments = addArguments;
    arguments.push_back ("--");
    arguments.push_back (command.string());
    arguments.push_back ("mcp");
    const auto added = runProgram (executable, arguments);
    if (! added.ran)
        return editedInstead (added.problem, file->add (command), "written into");
    if (! added.problem.empty())
        return putBack (added.problem, replaced);

    const auto after = file->status();
    if (after.registered && samePath (after.registeredCommand.string(), command.string()))
        return {};
    return putBack (program + " did not add it to " + file->configFile().string(), replaced);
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
        return editedInstead (removed.problem, file->remove(), "taken out of");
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

std::string CommandLineClient::editedInstead (const std::string& why, const std::string& fileProblem, const char* done) const
{
    const auto config = file->configFile().string();
    if (fileProblem.empty())
        return why + "; the entry was " + done + " " + config + " directly instead";
    return why + "; editing " + config + " directly instead failed: " + fileProblem;
}

std::string CommandLineClient::putBack (const std::string& problem, const std::optional<Replaced>& replaced) const
{
    if (! replaced)
        return problem;
    const auto old = replaced->command.string();
    const auto now = file->status();
    if (! now.problem.empty())
        return problem + "; the entry naming " + old + " is gone, and putting it back failed: " + now.problem;
    if (now.registered)
        return problem;

    // Untouched since the program's remove, the file gets back its bytes from before, the old
    // entry as it stood; otherwise the entry alone is made again, naming the old command.
    std::string failed;
    bool restored = false;
    {
        // Held from the read to the rename, as every edit of ours is; let go before the file
        // client's add, which takes it itself.
        const ConfigLock lock (file->configFile());
        if (! lock.problem().empty())
            return problem + "; the entry naming " + old + " is gone, and putting it back failed: " + lock.problem();
        const auto text = readWholeFile (file->configFile());
        if (text.problem.empty() && replaced->with.problem.empty() && replaced->with.exists
            && replaced->without.problem.empty() && text.exists == replaced->without.exists && text.text == replaced->without.text)
        {
            failed = writeConfigSafely (lock, file->configFile(), text.text, replaced->with.text);
            restored = true;
        }
    }
    if (! restored)
        failed = file->add (replaced->command);
    if (failed.empty())
        return problem + "; the entry naming " + old + " was put back";
    return problem + "; the entry naming " + old + " is gone, and putting it back failed: " + failed;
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
    outcome.ran = run.exitCode != -1 && run.exitCode != 126 && run.exitCode != 127;
    if (run.timedOut)
        outcome.problem = program + " was stopped: " + run.output;
    else if (run.exitCode == -1)
        outcome.problem = program + " could not be started";
    else if (run.exitCode != 0)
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

#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace brimvale::layers
{
/** What a command printed, standard error with it, and how it ended (pclose's status; -1 when it
    could not be started). */
struct ShellRun
{
    int status = -1;
    std::string output;
};

/** The word quoted for the shell, whatever it holds. */
inline std::string shellQuoted (const std::string& text)
{
    std::string quoted = "'";
    for (const auto c : text)
        quoted += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return quoted + "'";
}

/** Runs the words, each quoted, as one command line. */
inline ShellRun runWords (const std::vector<std::string>& words)
{
    std::string line;
    for (const auto& word : words)
        line += shellQuoted (word) + " ";
    line += "2>&1";
    ShellRun run;
    auto* pipe = popen (line.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer {};
    while (const auto got = std::fread (buffer.data(), 1, buffer.size(), pipe))
        run.output.append (buffer.data(), got);
    run.status = pclose (pipe);
    return run;
}
} // namespace brimvale::layers

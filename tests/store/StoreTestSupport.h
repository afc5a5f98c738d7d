#pragma once

#include "tests/support/TempUser.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace storetest
{
/** True when the sqlite3 program, the independent reader of the tests' files, is installed. */
inline bool sqliteProgram()
{
    return std::system ("sqlite3 -version > /dev/null 2>&1") == 0;
}

/** What the sqlite3 program prints for `command` on the file, read-only. */
inline std::string sqliteSays (const std::string& path, const std::string& command)
{
    const std::string line = "sqlite3 -readonly '" + path + "' \"" + command + "\" 2>&1";
    std::string out;
    if (std::FILE* pipe = ::popen (line.c_str(), "r"))
    {
        char buffer[4096];
        for (std::size_t n; (n = std::fread (buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append (buffer, n);
        ::pclose (pipe);
    }
    return out;
}

inline std::string bytesOf (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
/** The projects root inside the run's temporary user folder. */
inline std::filesystem::path rootPath()
{
    return tempuser::userFolder() / "Music" / "Pellory" / "Brimvale";
}

inline juce::File fileAt (const std::filesystem::path& path)
{
    return juce::File (juce::String::fromUTF8 (path.string().c_str()));
}

/** Writes the bytes as the file's whole content, making its folders first. */
inline void write (const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories (path.parent_path());
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
} // namespace storetest

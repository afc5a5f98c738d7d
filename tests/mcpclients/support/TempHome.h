#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tamblet::mcpclients::testing
{
/** A temporary user for one test: HOME and PATH point into a new folder under /tmp, and
    XDG_CONFIG_HOME, CLAUDE_CONFIG_DIR and CODEX_HOME are unset, so nothing the test does can
    reach the real user's files or programs. The environment and the working folder are put back
    and the folder removed when it ends. */
class TempHome
{
public:
    TempHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brimvale-clients-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            ADD_FAILURE() << "no temporary folder";
        root = pattern;
        home = root / "home";
        bin = root / "bin";
        std::filesystem::create_directories (home);
        std::filesystem::create_directories (bin);
        tool = root / "tool" / "brimvale-cli";
        write (tool, "tool\n", 0755);
        workingFolder = std::filesystem::current_path();

        set ("HOME", home.string());
        set ("PATH", bin.string());
        for (const char* name : { "XDG_CONFIG_HOME", "CLAUDE_CONFIG_DIR", "CODEX_HOME" })
            unset (name);
    }

    ~TempHome()
    {
        std::filesystem::current_path (workingFolder);
        for (const auto& [name, value] : saved)
        {
            if (value)
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    TempHome (const TempHome&) = delete;
    TempHome& operator= (const TempHome&) = delete;

    /** Sets a variable for the test's length. */
    void set (const std::string& name, const std::string& value)
    {
        remember (name);
        ::setenv (name.c_str(), value.c_str(), 1);
    }

    /** Unsets a variable for the test's length. */
    void unset (const std::string& name)
    {
        remember (name);
        ::unsetenv (name.c_str());
    }

    /** Writes a file, its folders made as needed, with the given permission bits. */
    static void write (const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0644)
    {
        std::filesystem::create_directories (path.parent_path());
        {
            std::ofstream out (path, std::ios::binary | std::ios::trunc);
            out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
        }
        ::chmod (path.c_str(), mode);
    }

    /** A file's bytes; empty when it cannot be read. */
    static std::string read (const std::filesystem::path& path)
    {
        std::ifstream in (path, std::ios::binary);
        return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    }

    /** A file's permission bits; -1 when it is not there. */
    static int mode (const std::filesystem::path& path)
    {
        struct stat info {};
        return ::lstat (path.c_str(), &info) == 0 ? static_cast<int> (info.st_mode & 07777) : -1;
    }

    static bool exists (const std::filesystem::path& path)
    {
        struct stat info {};
        return ::lstat (path.c_str(), &info) == 0;
    }

    /** A fake program in bin: a shell script with the given body, run with a PATH of the system's
        own tools. */
    std::filesystem::path program (const std::string& name, const std::string& body, mode_t mode = 0755) const
    {
        const auto path = bin / name;
        write (path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body, mode);
        return path;
    }

    std::filesystem::path root;
    /** HOME. */
    std::filesystem::path home;
    /** PATH. */
    std::filesystem::path bin;
    /** A regular file standing for the tool the entries name. */
    std::filesystem::path tool;

private:
    void remember (const std::string& name)
    {
        if (saved.count (name) == 0)
        {
            const char* value = std::getenv (name.c_str());
            saved[name] = value != nullptr ? std::optional<std::string> (value) : std::nullopt;
        }
    }

    std::map<std::string, std::optional<std::string>> saved;
    std::filesystem::path workingFolder;
};
} // namespace tamblet::mcpclients::testing

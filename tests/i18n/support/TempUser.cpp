#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
/** Points HOME and the XDG folders at a temporary folder before any test runs (JUCE fixes its
    special locations at first use), and removes it when the tests end. */
struct TempUser
{
    TempUser()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brimvale-i18n-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        ::setenv ("HOME", root.c_str(), 1);
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        {
            const auto folder = root / name;
            std::filesystem::create_directories (folder);
            ::setenv (name, folder.c_str(), 1);
        }
    }

    ~TempUser()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    std::filesystem::path root;
};

const TempUser tempUser;
} // namespace

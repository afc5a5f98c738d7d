#include "tests/support/TempUser.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tempuser
{
const std::filesystem::path& userFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "brimvale-user-XXXXXX").string();
        // Without a folder of its own the run could only reach the real user's: it stops here.
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();
        const std::filesystem::path home (pattern);
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        ::setenv ("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        ::setenv ("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
        ::setenv ("XDG_MUSIC_DIR", (home / "Music").c_str(), 1);
        return home;
    }();
    return folder;
}

namespace
{
/** Made before main, so nothing reads a special location before the variables are set. */
struct Early
{
    Early() { (void) userFolder(); }
    ~Early()
    {
        std::error_code ignored;
        std::filesystem::remove_all (userFolder(), ignored);
    }
} early;
} // namespace
} // namespace tempuser

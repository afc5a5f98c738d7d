#pragma once

#include <filesystem>

namespace tempuser
{
/** The temporary user folder of this test run: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
    XDG_CACHE_HOME, XDG_STATE_HOME and XDG_MUSIC_DIR point into it from before main, so the projects root (fixed
    at its first use) and every other special location lie in it, never in the user's own
    folders. It is removed when the run ends. */
const std::filesystem::path& userFolder();
} // namespace tempuser

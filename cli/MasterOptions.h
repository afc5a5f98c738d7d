#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** The options of one master run, as the master command and the mastering tools fill them. */
struct MasterOptions
{
    /** The source paths, in order; a relative path is taken from the working folder. */
    std::vector<std::string> files;
    /** Target keys of the catalogue. */
    std::vector<std::string> targets;
    /** Loudness asked for the target "own", LUFS. */
    std::optional<double> lufs;
    /** True-peak ceiling asked for "own", dBTP. */
    std::optional<double> tp;
    /** The folder for the masters; empty means beside each source. */
    std::string out;
    /** File format: 0 WAV, 1 AIFF, 2 FLAC. */
    std::int32_t format = 0;
    /** Bit depth 16, 24 or 32 (32 is float); 0 means the master's own depth. */
    std::int32_t bits = 0;
    /** Grade every master's damage. */
    bool damage = false;
    /** Masters made at once, 1 to 64; 0 means the pool's default. */
    std::int32_t workers = 0;
    /** Master a source that clips. */
    bool force = false;
    /** Warm (tape) saturation for the modes. */
    bool warm = false;
    /** Look for a more careful master before the steep break in damage per LU. */
    bool precise = false;
};
} // namespace tamblet::cli

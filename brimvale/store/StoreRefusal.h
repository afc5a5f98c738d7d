#pragma once

#include <cstdint>

namespace tamblet::brimvale
{
/** Why a folder's project.db was not opened as its project's store. */
enum class StoreRefusal : std::uint8_t
{
    none = 0,        ///< opened
    damaged = 1,     ///< not a database, or one whose header or pages do not read back whole
    newer = 2,       ///< saved by a newer Brimvale
    unwritable = 3,  ///< the file, or the folder it would be made in, cannot be written
    notProject = 4,  ///< another program's database
    failed = 5,      ///< anything else: a failed migration, the disk
    busy = 6,        ///< another program holds it while it would have to be made or brought to this version
};
} // namespace tamblet::brimvale

#pragma once

#include "core/tuning/TomlEscape.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session::config
{
/** The written length of a key in canonical TOML, measured byte by byte without building it: a
    key that is not empty and holds only A-Z, a-z, 0-9, '-' and '_' is written bare, any other
    as a quoted basic string. */
struct TomlKeyLength
{
    std::uint64_t bytes = 0;    ///< bytes of the key so far
    std::uint64_t escaped = 0;  ///< their escaped lengths, added up
    bool bare = true;           ///< every byte so far may stand in a bare key

    /** Adds the key's next byte. */
    constexpr void add (unsigned char byte) noexcept
    {
        ++bytes;
        escaped += tomlEscapedLength (byte);
        bare = bare && ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
                        || byte == '-' || byte == '_');
    }

    /** Bytes the key takes when written: its own length when bare, else 2 + its escaped length. */
    constexpr std::uint64_t written() const noexcept { return bytes > 0 && bare ? bytes : 2 + escaped; }

    /** The written length of a whole key. */
    static constexpr std::uint64_t of (std::string_view key) noexcept
    {
        TomlKeyLength length;
        for (const char c : key)
            length.add (static_cast<unsigned char> (c));
        return length.written();
    }
};
} // namespace vantrel::session::config

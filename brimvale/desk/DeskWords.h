#pragma once

#include <cstddef>

namespace tamblet::brimvale
{
/** The desk's word table, Brimvale.yaml, compiled in: its bytes (then one zero byte) and their
    count, for the words catalogue to load after the shell's. */
extern const unsigned char deskWords[];
extern const std::size_t deskWordsSize;
} // namespace tamblet::brimvale

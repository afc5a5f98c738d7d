#pragma once

#include <cstdint>
#include <vector>

namespace tamblet::brimvale
{
/** The memory this process may take, in bytes: the smaller of the machine's physical memory and
    the process's address-space and data limits (and its control group's limit where the system
    says one), so that a session sized against it is refused before it runs the machine into swap
    or out of address space. 2^53 - 1 (a session's own default) when none is known. */
std::uint64_t machineMemoryBytes() noexcept;

/** The memory a session of this process may take beside `heldBytes` the process already holds
    for it (the caller's copy of the source): `machineMemoryBytes` less that, never below 0. */
std::uint64_t sessionMemoryLimit (std::uint64_t heldBytes) noexcept;

/** The bytes of a source's samples held as floats: channels x frames x 4. */
std::uint64_t sampleBytes (const std::vector<std::vector<float>>& channels) noexcept;
} // namespace tamblet::brimvale

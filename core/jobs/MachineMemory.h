#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tamblet::brimvale
{
/** The memory this process may take, in bytes: the smaller of the machine's physical memory and
    the process's address-space and data limits (and its control group's limit where the system
    says one), so that a session sized against it is refused before it runs the machine into swap
    or out of address space. 2^53 - 1 (a session's own default) when none is known. */
std::uint64_t machineMemoryBytes() noexcept;

/** The memory a session of this process may take beside `heldBytes` the process already holds
    for it (the caller's copy of the source) and `laterBytes` it will hold beside the session's
    work (the master a job keeps once it is made): `machineMemoryBytes` less both, never below 0.
    Under an address-space or data limit the room is also what the limit leaves beside everything
    the process maps now (its code, threads and the held bytes among it), less `laterBytes`. */
std::uint64_t sessionMemoryLimit (std::uint64_t heldBytes, std::uint64_t laterBytes = 0) noexcept;

/** The bytes of a source's samples held as floats: channels x frames x 4. */
std::uint64_t sampleBytes (const std::vector<std::vector<float>>& channels) noexcept;

/** The bytes of one master of a source whose samples take `sourceBytes` as floats, made at
    `masterRate` Hz from `sourceRate` Hz (a rate of 0 or below keeps the source's): the master
    a job holds once it is made, and holds twice over while it moves into its result. */
std::uint64_t masterBytes (std::uint64_t sourceBytes, double sourceRate, double masterRate) noexcept;

/** Moves planar samples (channel c from c x `frames`) into one vector per channel and frees them.
    The pages of what has been copied go back to the system piece by piece, so the samples are
    never resident twice whole. Throws `std::bad_alloc` as a vector would, `planar` as it was. */
std::vector<std::vector<float>> takePlanarChannels (std::unique_ptr<float[]>& planar, std::uint32_t channels,
                                                    std::uint64_t frames);
} // namespace tamblet::brimvale

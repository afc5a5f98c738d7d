#pragma once

#include "core/session/SessionRequest.h"

#include <cstdint>

namespace vantrel::session
{
struct Session;

/** What reading a source to be loaded found: the refusal code (0 when every sample could be
    read and is finite) and the source key. */
struct SourceScan
{
    std::uint8_t code = 0;
    std::uint64_t sourceKey = 0;
};

/** Reads the caller's source once, never past `frames` of a channel and only after the counts
    passed: code 15 for channels other than 1 or 2, 17 for no frames, no channel list or a
    missing channel, 18 when the samples could not be held, 20 for a missing name with a length,
    12 for a sample that is not finite (the first problem wins, channel by channel). Otherwise
    code 0 and the source key: FNV-1a 64 over the rate (4 bytes), channels (4) and frames (8),
    little-endian, then every sample's float bits, channel by channel. */
SourceScan scanSource (const LoadSourcePayload& source) noexcept;

/** Carries out a scanned load (the source key given): the same source and plan keep their
    analysis, an attached package is adopted, anything else starts afresh. Returns 0, the new
    analysis id in `id` (0 when nothing is left to analyse); or a refusal made before anything
    changed: 31 for an attached package that does not match, 30 when the copies cannot be had,
    with the bytes asked for in `bytesNeeded`. */
std::uint8_t loadSource (Session& session, const LoadSourcePayload& source, std::uint64_t sourceKey,
                         std::uint32_t& id, double& bytesNeeded) noexcept;
} // namespace vantrel::session

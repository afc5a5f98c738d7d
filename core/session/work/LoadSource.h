#pragma once

#include "core/session/SessionRequest.h"
#include "core/tuning/RefusalCode.h"

#include <cstdint>

namespace vantrel::session
{
struct Session;

/** What reading a source to be loaded found: the refusal code (`notRejected` when every sample
    could be read and is finite) and the source key. */
struct SourceScan
{
    RefusalCode code = notRejected;
    std::uint64_t sourceKey = 0;
};

/** Reads the caller's source once, never past `frames` of a channel and only after the counts
    passed: `rejectedBadChannels` for channels other than 1 or 2, `rejectedNoAudio` for no frames,
    no channel list or a missing channel, `rejectedTooLong` when the samples could not be held,
    `rejectedInvalidUtf8` for a missing name with a length, `rejectedNotFinite` for a sample that
    is not finite (the first problem wins, channel by channel). Otherwise `notRejected` and the
    source key: FNV-1a 64 over the rate (4 bytes), channels (4) and frames (8),
    little-endian, then every sample's float bits, channel by channel. */
SourceScan scanSource (const LoadSourcePayload& source) noexcept;

/** Carries out a scanned load (the source key given): the same source and plan keep their
    analysis, an attached package is adopted, anything else starts afresh. Returns `notRejected`,
    the new analysis id in `id` (0 when nothing is left to analyse); or a refusal made before
    anything changed: `rejectedContract` for an attached package that does not match,
    `rejectedMemory` when the copies cannot be had, with the bytes asked for in `bytesNeeded`. */
RefusalCode loadSource (Session& session, const LoadSourcePayload& source, std::uint64_t sourceKey,
                         std::uint32_t& id, double& bytesNeeded) noexcept;
} // namespace vantrel::session

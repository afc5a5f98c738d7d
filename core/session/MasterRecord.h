#pragma once

#include "core/chain/SessionSettings.h"
#include "core/session/EngineResult.h"
#include "core/session/LandingReport.h"
#include "core/session/MasterCrestResult.h"
#include "core/session/MasterRun.h"
#include "core/session/MasterTraces.h"
#include "core/session/TraceQuantileBlocks.h"

#include <cstdint>

namespace vantrel::session
{
struct Session;

/** The active master's request as a finished master keeps it: the settings it was begun with,
    the source and build it ran on and, once its run started, the plan's figures. */
struct MasterRequestCopy
{
    SessionSettings settings;
    std::uint64_t sourceKey = 0;
    std::uint64_t buildWord = 0;        ///< the second word of the build identity
    std::uint64_t planFingerprint = 0;
    std::uint32_t runRate = 0;
    std::int32_t runFrames = 0;
    std::uint32_t settingsOrigin = 0;
    std::uint8_t outputBits = 0;
};

/** One finished master in the session's master list. */
struct MasterRecord
{
    std::uint32_t id = 0;
    MasterRequestCopy request;
    LandingReport landing;              ///< how it landed; its pointers reach into the master's run record
    std::uint8_t hasLanding = 0;        ///< a landing report was copied in
    EngineResult result;
    std::uint8_t hasResult = 0;         ///< the engine's result was copied in
    MasterCrestResult crest;            ///< the delivered crest and its report rows
    TraceQuantileBlocks quantiles;      ///< the crest losses the report rows work out
    MasterTraces traces;                ///< what the tables read, views into the run record's lists
};

/** The bytes of the master records if one more master is added to the `held` records of a list
    with room for `capacity`: a list that is full grows its records and their spare array to
    held + 1, beside a fixed 4096; the run records always have room for the larger of the
    capacity and held + 1. */
std::uint64_t masterRecordBytes (std::uint64_t held, std::uint64_t capacity) noexcept;

/** The same for the session's master list. */
std::uint64_t masterRecordBytes (const Session& session) noexcept;
} // namespace vantrel::session

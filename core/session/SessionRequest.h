#pragma once

#include "core/chain/StageRequests.h"
#include "core/messages/RequestKind.h"
#include "core/session/MasterPayload.h"
#include "core/tuning/RefusalCode.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** A source to load: the caller's planar samples, which the session copies. */
struct LoadSourcePayload
{
    const float* const* channelData = nullptr;  ///< `channels` pointers, each to `frames` samples
    std::uint32_t channels = 0;
    std::uint64_t frames = 0;
    std::uint32_t sampleRate = 0;               ///< Hz
    const std::uint8_t* name = nullptr;         ///< the source's name as UTF-8 bytes
    std::uint64_t nameLength = 0;
    std::uint8_t bitDepth = 0;                  ///< the source file's bit depth as the caller declares it
};

/** The loudness and peak overrides and the loudness mode: each value counts only with its set
    flag, and a clear flag removes it. */
struct SetLevelsPayload
{
    double lufs = 0.0;
    std::uint8_t setLufs = 0;
    double dbtp = 0.0;
    std::uint8_t setDbtp = 0;
    std::uint8_t loudnessMode = 0;              ///< a config::LoudnessMode code, 0..16
    std::uint8_t setMode = 0;
    std::uint8_t clearLufs = 0;
    std::uint8_t clearDbtp = 0;
    std::uint8_t clearMode = 0;
};

/** One request to a session. Only the payload of its kind is read; `tag` comes back in the
    answer. */
struct SessionRequest
{
    std::uint64_t tag = 0;
    LoadSourcePayload load;             ///< loadSource
    std::string_view targetKey;         ///< setTarget
    SetLevelsPayload levels;            ///< setLevels
    StageSettingRequest stage;          ///< setStage
    StageClearRequest clear;            ///< clearStage
    std::uint8_t hold = 0;              ///< setHold
    MasterPayload master;               ///< master
    std::uint32_t jobId = 0;            ///< cancel
    std::uint32_t masterId = 0;         ///< dropMaster, deliver
    std::string_view settingsText;      ///< settingsDocument
    RequestKind kind = RequestKind::loadSource; ///< anything above `lastRequestKind` is refused
};

/** The answer of `Session::apply`. */
struct SessionResult
{
    std::uint64_t tag = 0;              ///< the request's
    std::uint8_t code = notRejected;    ///< a `RefusalCode`: `notRejected`, else why (message 100 + code)
    std::uint64_t generation = 0;       ///< the session's generation after the request
    std::uint32_t id = 0;               ///< the analysis, master or delivery the request made or started
    double memoryNeeded = 0.0;          ///< the memory total that did not fit (`rejectedMemory`)
    std::uint32_t problemLine = 0;      ///< a settings document's problem position
    std::uint32_t problemColumn = 0;
    std::uint8_t problemStage = 0;
    std::uint8_t problemStageLocated = 0;
    std::uint8_t detail = 0xFF;         ///< the offending field, 0xFF for none
    std::uint8_t deliveryBits = 0;      ///< `rejectedDeliveryFormat`
    std::uint32_t deliveryRate = 0;
    double value = 0.0;                 ///< `rejectedNotOneOf`, `rejectedOutOfDomain`: the refused value and its domain
    std::uint8_t hasValue = 0;
    double low = 0.0;
    std::uint8_t hasLow = 0;
    double high = 0.0;
    std::uint8_t hasHigh = 0;
};
} // namespace vantrel::session

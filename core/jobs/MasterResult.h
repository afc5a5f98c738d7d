#pragma once

#include "core/messages/HelpNote.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tamblet::brimvale
{
/** One made master, as its job reports it, moved to whichever thread receives it. */
struct MasterResult
{
    /** The master's planar PCM, one vector per channel. */
    std::vector<std::vector<float>> channels;
    /** Hz, of the PCM. */
    double sampleRate = 0.0;
    /** The delivered master's bit depth; the target's when the session names none, 0 when unknown. */
    std::uint32_t bitDepth = 0;
    /** Chain devices that acted on the master. */
    std::int32_t devicesUsed = 0;
    /** Chain devices offered. */
    std::int32_t devicesOffered = 0;
    /** The master's explained readings. */
    std::vector<vantrel::session::HelpNote> readings;
};
} // namespace tamblet::brimvale

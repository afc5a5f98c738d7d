#pragma once

#include "core/messages/HelpNote.h"
#include "core/messages/MasterLog.h"
#include "core/messages/PassLog.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::brimvale
{
/** The curve-4 drive a master was made with, kept so a later fit can start from it. */
struct Rule4Facts
{
    /** The curve-4 drive, dB. */
    double driveDb = 0.0;
    /** The curve-4 start loudness, LUFS. */
    double startLufs = 0.0;
    /** The curve-4 ceiling loudness, LUFS, when the master had one. */
    std::optional<double> ceilingLufs;
    /** True when the order fixed the drive. */
    bool fixedDrive = false;
};

/** One made master, as its job reports it, moved to whichever thread receives it. Nothing in it
    points into the job's or the session's memory. */
struct MasterResult
{
    /** Catalogue key of the entry the order's key resolves to. */
    std::string targetKey;
    /** Display name of that entry. */
    std::string targetName;
    /** The target's loudness, or the order's own loudness, LUFS. */
    double targetLufs = std::numeric_limits<double>::quiet_NaN();
    /** The target's true-peak ceiling, or the order's own ceiling, dBTP. */
    double ceilingDbtp = std::numeric_limits<double>::quiet_NaN();
    /** The master's planar PCM, one vector per channel. */
    std::vector<std::vector<float>> channels;
    /** Hz, of the PCM. */
    double sampleRate = 0.0;
    /** The delivered master's bit depth; the target's when the session names none, 0 when unknown. */
    std::uint32_t bitDepth = 0;
    /** Integrated loudness, LUFS; NaN when absent. */
    double integratedLufs = std::numeric_limits<double>::quiet_NaN();
    /** True peak, dBTP; NaN when absent. */
    double truePeakDbtp = std::numeric_limits<double>::quiet_NaN();
    /** Loudness range, LU; NaN when neither the session nor the PCM gives one. */
    double lraLu = std::numeric_limits<double>::quiet_NaN();
    /** Peak-to-loudness ratio, dB; NaN when absent. */
    double plrDb = std::numeric_limits<double>::quiet_NaN();
    /** Gain applied, dB; NaN when absent. */
    double gainAppliedDb = std::numeric_limits<double>::quiet_NaN();
    /** Chain devices that acted on the master. */
    std::int32_t devicesUsed = 0;
    /** Chain devices offered. */
    std::int32_t devicesOffered = 0;
    /** The master's explained readings. */
    std::vector<vantrel::session::HelpNote> readings;
    /** Gain reduction over time, per device. */
    std::vector<vantrel::session::GainTrace> gainTraces;
    /** How hard each device worked. */
    std::vector<vantrel::session::DeviceTake> deviceTakes;
    /** Peaks regrown after the limiter, dB, when measured. */
    std::optional<double> regrownPeaksDb;
    /** Every log line of the job so far. */
    std::vector<vantrel::session::LogLine> lines;
    /** Present for a curve-4 master whose drive was planned. */
    std::optional<Rule4Facts> rule4;
};
} // namespace tamblet::brimvale

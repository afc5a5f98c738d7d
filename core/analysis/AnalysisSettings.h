#pragma once

#include "core/tuning/AnalyzerSettings.h"

#include <cstdint>

namespace vantrel::session
{
/** The shape of a loaded source, as the analysis settings and plan are made for it. */
struct AnalysisFormat
{
    std::uint32_t channels = 0;
    std::uint64_t frames = 0;
    std::uint32_t sampleRate = 0;  ///< Hz
};

/** A version of three signed numbers. */
struct VersionTriple
{
    std::int32_t major = 0, minor = 0, patch = 0;
};

/** The version of the analysing core; a result made by another core is not reused. */
inline constexpr VersionTriple coreVersion { 0, 25, 0 };

/** The version of the analysis key's own layout. */
inline constexpr VersionTriple keyVersion { 0, 72, 0 };

/** Every analyser's settings for one source: built-in values, some replaced by the tuning
    document and some narrowed to the source's length, rate and channel count. */
struct AnalysisSettings
{
    std::int32_t blockFrames = 1024;    ///< frames per block of the analysis feed
    std::int32_t runCapacity = 65536;   ///< clip runs kept; at most channels × frames
    std::int32_t stereoColumns = 1200;  ///< columns of the stereo view
    std::int32_t spareCount = 1200;     ///< read by no analyser; kept in the key so that a later use changes it
    std::int32_t spareMode = 0;         ///< likewise
    TraceSettings traces;
    LowEndSettings lowEnd[3];           ///< low end, infra-low and low end at 150 Hz, in that order
    ForensicsSettings forensics;
    BurstSettings bursts;
    CrestSettings crest;
    HumSettings hum;
    TempoSettings tempo;
};

/** The settings for a source of this format: the built-in values, the keys of the built-in tuning
    document that replace them, and the limits the source's length and rate put on them. A tuning
    key that is missing or not a number stops the program. */
AnalysisSettings analysisSettings (const AnalysisFormat& format) noexcept;

/** The analysis key: a 64-bit FNV-1a hash of the source key, the build identity word, both
    versions and every settings field, so that a result is reused only under the same source,
    settings and core. With zero words and zero versions it depends on the settings alone. */
std::uint64_t fingerprintAnalysis (std::uint64_t sourceKey, const AnalysisSettings& settings,
                                   std::uint64_t identityWord, VersionTriple keyVersion,
                                   VersionTriple coreVersion) noexcept;

/** Continues the hash of `key` over the four bytes of `value`: the key of an item that also
    depends on one further number. */
std::uint64_t itemFingerprint (std::uint64_t key, std::uint32_t value) noexcept;
} // namespace vantrel::session

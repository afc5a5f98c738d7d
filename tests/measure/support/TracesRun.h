#pragma once

#include "core/measure/LoudnessTraces.h"
#include "core/measure/TracesReadings.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsignals
{
/** The source's duration as the analysis settings give it: frames ÷ rate, raised by one ulp when
    that undercounts the frames. */
inline double durationOf (std::int64_t frames, double rate)
{
    double d = static_cast<double> (frames) / rate;
    if (rate * d < static_cast<double> (frames))
        d = std::nextafter (d, 2.0 * d + 1.0);
    return d;
}

/** Prepares a loudness-trace analyser for planar channels, feeds them in 1024-frame blocks and
    finishes it with the session's budget; null when the analyser refuses the source. */
inline std::unique_ptr<vantrel::session::LoudnessTraces> analyseTraces (const std::vector<std::vector<float>>& channels, double rate,
                                                                       std::int32_t budget = 1024)
{
    auto t = std::make_unique<vantrel::session::LoudnessTraces>();
    const auto frames = static_cast<std::int64_t> (channels[0].size());
    t->settings.durationSeconds = durationOf (frames, rate);
    if (! t->prepare (rate, 1024, static_cast<std::int32_t> (channels.size())))
        return nullptr;
    std::vector<const float*> p;
    for (const auto& c : channels)
        p.push_back (c.data());
    for (std::int64_t at = 0; at < frames; at += 1024)
    {
        const auto n = static_cast<std::int32_t> (std::min<std::int64_t> (1024, frames - at));
        if (! t->process (p.data(), static_cast<std::int32_t> (p.size()), at, n))
            return nullptr;
    }
    for (int calls = 0; ! vantrel::session::gatedLoudness (*t, budget); ++calls)
        if (calls > 100000000)
            return nullptr;
    return t;
}

/** One published reading, its name with the "[i]" suffix. */
struct PublishedReading
{
    std::string name;
    bool valid = true;
    double value = 0.0;
    std::uint8_t reason = 0;
};

/** Keeps every published reading in order. */
struct RecordingSink final : vantrel::session::ReadingSink
{
    std::vector<PublishedReading> readings;

    static std::string nameOf (std::string_view name, int index)
    {
        return index < 0 ? std::string (name) : std::string (name) + "[" + std::to_string (index) + "]";
    }
    void addCount (std::string_view name, int index, std::int64_t value) override
    {
        readings.push_back ({ nameOf (name, index), true, static_cast<double> (value), 0 });
    }
    void addOptional (std::string_view name, int index, vantrel::session::OptionalReading v) override
    {
        readings.push_back ({ nameOf (name, index), v.valid != 0, v.value, static_cast<std::uint8_t> (v.reason) });
    }
    const PublishedReading* find (const std::string& name) const
    {
        for (const auto& r : readings)
            if (r.name == name)
                return &r;
        return nullptr;
    }
};

/** Deterministic uniform noise in −amplitude..amplitude. */
inline std::vector<float> uniformNoise (std::size_t frames, double amplitude, std::uint32_t seed)
{
    std::vector<float> v (frames);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float> (amplitude * (static_cast<std::int32_t> (seed) / 2147483648.0));
    }
    return v;
}
} // namespace testsignals

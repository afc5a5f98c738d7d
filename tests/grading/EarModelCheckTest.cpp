// The frame values against an independent transcription of BS.1387's formulas in Python (its own
// math library, a plain FFT, and the spreading in the standard's direct form), run on a window
// this test writes into the build.
#include "core/grading/EarModel.h"

#include "GradingSignals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vantrel::session;
using namespace gradingsignals;

namespace
{
TEST (EarModelCheck, FrameValuesMatchAnIndependentTranscriptionInPython)
{
    // Ten stereo frames of a noisy copy, with a stretch of silence in both signals that fails
    // the energy test.
    constexpr std::int64_t samples = 2048 + 9 * 1024;
    const Channels reference = [&]
    {
        Channels x = musicLike (samples, 2);
        for (auto& ch : x)
            std::fill (ch.begin() + 5120, ch.begin() + 9216, 0.0f);
        return x;
    }();
    Channels test = withNoise (reference, 20.0);
    for (auto& ch : test)
        std::fill (ch.begin() + 5120, ch.begin() + 9216, 0.0f);

    EarModel model;
    ASSERT_TRUE (model.prepare (2, samples));
    const auto r = pointers (reference), t = pointers (test);
    ASSERT_TRUE (model.feed (r.data(), t.data(), 2, samples));
    ASSERT_EQ (model.frames, 10);
    EXPECT_EQ (model.binauralValues (5)[EarModel::loudEnough], 0.0);
    EXPECT_EQ (model.binauralValues (8)[EarModel::loudEnough], 1.0);

    const std::filesystem::path folder = std::filesystem::path (BRIMVALE_PYTHON_WORK) / "ear-frames";
    std::filesystem::create_directories (folder);
    const auto samplesFile = folder / "window.bin";
    const auto valuesFile = folder / "values.txt";
    {
        std::ofstream out (samplesFile, std::ios::binary);
        const std::int32_t header[] = { 2, static_cast<std::int32_t> (samples) };
        out.write (reinterpret_cast<const char*> (header), sizeof header);
        const Channels* signals[] = { &reference, &test };
        for (const Channels* signal : signals)
            for (const auto& ch : *signal)
                out.write (reinterpret_cast<const char*> (ch.data()), static_cast<std::streamsize> (ch.size() * sizeof (float)));
    }
    {
        std::FILE* out = std::fopen (valuesFile.string().c_str(), "w");
        ASSERT_NE (out, nullptr);
        for (std::int64_t f = 0; f < model.frames; ++f)
        {
            for (int c = 0; c < 2; ++c)
                for (int v = 0; v < EarModel::frameValueCount; ++v)
                    std::fprintf (out, "%.17g ", model.frameValues (f, c)[v]);
            for (int v = 0; v < EarModel::binauralValueCount; ++v)
                std::fprintf (out, "%.17g ", model.binauralValues (f)[v]);
            std::fprintf (out, "\n");
        }
        std::fclose (out);
    }
    const std::string line = std::string ("\"") + BRIMVALE_PYTHON + "\" \"" + BRIMVALE_EAR_CHECK + "\" \""
                             + samplesFile.string() + "\" \"" + valuesFile.string() + "\"";
    EXPECT_EQ (std::system (line.c_str()), 0) << line;
}
} // namespace

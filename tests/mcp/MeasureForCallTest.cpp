#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "mcp/MeasureForCall.h"
#include "RecordingContext.h"
#include "TestSignals.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace tamblet;
using namespace tamblet::mcp;

TEST (MeasureForCall, StopsForACancelMadeBeforeOrWhileTheFileOpens)
{
    JuceSourceFactory factory;
    const std::vector<StreamingService> services = streamingServices();
    Measurer measurer (factory, services);
    testsignals::TempFolder folder;
    juce::WavAudioFormat format;
    const auto path = folder.file ("sine.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (format, path, 48000.0, testsignals::sine (48000.0, 2, 5.0, 1000.0, -23.0), 16));

    struct Case
    {
        int cancelFromQuestion;   // 0: never cancelled
        MeasureFailure failure;
    };
    const Case cases[] = {
        { 0, MeasureFailure::none },
        // Cancelled before: the file is not even opened.
        { 1, MeasureFailure::cancelled },
        // Cancelled after the first question, while the file opens: the Measurer's own cancel
        // made then is cleared when its meters start, the context is asked again while measuring.
        { 2, MeasureFailure::cancelled },
    };
    for (const auto& c : cases)
    {
        test::RecordingContext context;
        context.cancelFromQuestion = c.cancelFromQuestion;
        measurer.cancel();
        const MeasureOutcome outcome = measureForCall (measurer, path, context);
        EXPECT_EQ (outcome.failure, c.failure) << c.cancelFromQuestion;
        EXPECT_EQ (outcome.measured.has_value(), c.failure == MeasureFailure::none) << c.cancelFromQuestion;
        EXPECT_EQ (outcome.error, c.failure == MeasureFailure::none ? "" : "cancelled") << c.cancelFromQuestion;
    }
}

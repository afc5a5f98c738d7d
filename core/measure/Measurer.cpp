/*
 * Opens a path through the factory, runs the meters over the source and turns the result into
 * either a measurement with verdicts or a failure with its reason. The cancel flag is the only
 * state shared between threads: cancel() sets it and the running measurement polls it.
 */
#include "core/measure/Measurer.h"

namespace tamblet
{
Measurer::Measurer (SourceFactory& f, const std::vector<StreamingService>& s) : factory (&f), services (&s) {}

void Measurer::cancel() noexcept
{
    cancelled.store (true);
}

MeasureOutcome Measurer::measure (const std::string& path, AnalysisObserver* observer, WaveTrace trace)
{
    MeasureOutcome outcome;
    auto opened = factory->open (path);
    if (opened.source == nullptr)
    {
        outcome.error = opened.error;
        // Any kind other than these two is reported as not being audio.
        outcome.failure = opened.kind == OpenedSource::Kind::noSuchFile   ? MeasureFailure::noSuchFile
                          : opened.kind == OpenedSource::Kind::unreadable ? MeasureFailure::readError
                                                                    : MeasureFailure::notAudio;
        return outcome;
    }

    // Stored before measuring, so a refused or failed run still tells the caller the format.
    outcome.format = opened.source->format();
    auto run = measureSource (cancelled, *opened.source, observer, trace);
    opened.source.reset();
    if (run.kind == MeterRun::Kind::done)
    {
        // Must come before the next line, which moves the report away.
        auto verdicts = verdictsFor (*services, run.report);
        outcome.measured = Measured { path, std::move (run.report), std::move (verdicts) };
        return outcome;
    }

    outcome.error = run.message;
    switch (run.kind)
    {
        case MeterRun::Kind::cancelled: outcome.failure = MeasureFailure::cancelled; break;
        case MeterRun::Kind::formatRefused: outcome.failure = MeasureFailure::outsideLimits; break;
        case MeterRun::Kind::tooLong: outcome.failure = MeasureFailure::tooLong; break;
        // Only a read failure gets here, since a finished run has already returned.
        default: outcome.failure = MeasureFailure::readError; break;
    }
    outcome.framesRead = run.framesRead;
    return outcome;
}
} // namespace tamblet

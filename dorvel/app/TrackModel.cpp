/*
 * Holds the open track's state and reports each change to the registered listeners. The methods
 * that change it write their fields first and call the listeners last, so a callback that reads
 * the model sees the finished state. A new report, partial or final, and a cleared one also put
 * the play position back to 0, and tell this through reportChanged alone, without positionChanged.
 */
#include "dorvel/app/TrackModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tamblet::dorvel
{
TrackModel::TrackModel (const std::vector<StreamingService>& services)
    : serviceRows (&services),
      chosenKey (services.empty() ? std::string() : services.front().key)
{
}

const StreamingService* TrackModel::chosenService() const noexcept
{
    // Looked up again on each call; the pointer returned goes into the caller's own rows.
    const auto row = std::find_if (serviceRows->begin(), serviceRows->end(),
                                   [this] (const StreamingService& service) { return service.key == chosenKey; });
    return row != serviceRows->end() ? &*row : nullptr;
}

const Verdict* TrackModel::chosenServiceReading() const noexcept
{
    if (! current.has_value())
        return nullptr;
    const auto& verdicts = current->verdicts;
    // The pointer returned goes into the held report, so the next setPartial, setReport or clear
    // ends its life.
    const auto verdict = std::find_if (verdicts.begin(), verdicts.end(),
                                       [this] (const Verdict& v) { return v.key == chosenKey; });
    return verdict != verdicts.end() ? &*verdict : nullptr;
}

void TrackModel::setSource (std::string name)
{
    sourceName = std::move (name);
    listenerList.call ([] (Listener& l) { l.sourceChanged(); });
}

void TrackModel::setPartial (Measured partial)
{
    current = std::move (partial);
    isMeasuring = true;
    reportArrived = stampNow();
    playSeconds = 0.0;
    listenerList.call ([] (Listener& l) { l.reportChanged(); });
}

void TrackModel::setReport (Measured finished)
{
    isMeasuring = false;
    current = std::move (finished);
    reportArrived = stampNow();
    playSeconds = 0.0;
    listenerList.call ([] (Listener& l) { l.reportChanged(); });
}

void TrackModel::clear()
{
    isMeasuring = false;
    current.reset();
    reportArrived = juce::Time();
    playSeconds = 0.0;
    listenerList.call ([] (Listener& l) { l.reportChanged(); });
}

juce::Time TrackModel::stampNow() const
{
    // Calling an empty std::function throws, hence the test.
    return clock ? clock() : juce::Time::getCurrentTime();
}

void TrackModel::setPosition (double seconds)
{
    // A length that is not a positive number (a report of nothing, or a damaged one) leaves no
    // room to move, and NaN never compares, so both are caught before the clamp.
    const double length = current.has_value() ? current->report.seconds : 0.0;
    const double end = std::isfinite (length) && length > 0.0 ? length : 0.0;
    // With a report of 180 s, 200 becomes 180 and -5 becomes 0; infinity ends at 180 too.
    playSeconds = std::isnan (seconds) ? 0.0 : std::clamp (seconds, 0.0, end);
    listenerList.call ([] (Listener& l) { l.positionChanged(); });
}

void TrackModel::setListenAs (int mode)
{
    if (mode == listenMode)
        return;
    listenMode = mode;
    listenerList.call ([] (Listener& l) { l.listenChanged(); });
}

void TrackModel::setWaveView (const WaveView& next)
{
    // Setting the same view again stays silent, which spares the listeners needless work.
    if (next == view)
        return;
    view = next;
    listenerList.call ([] (Listener& l) { l.waveViewChanged(); });
}
} // namespace tamblet::dorvel

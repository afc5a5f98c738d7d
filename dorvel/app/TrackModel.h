#pragma once

#include "core/measure/Measurer.h"
#include "core/measure/StreamingService.h"
#include "dorvel/app/WaveView.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::dorvel
{
/** The shell's model of the open track, shared by every view of the window: the services the
    track can be heard as and the chosen one, the measurement (partial while measuring), the play
    position, the listen mode, the name of the file being opened and how the waveform is drawn.
    It only clamps and detects changes; each kind of change is told to the listeners through its
    own callback. Message thread only. */
class TrackModel
{
public:
    /** Told of the model's changes; every callback does nothing unless overridden. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The report or the measuring state changed (`setPartial`, `setReport`, `clear`). */
        virtual void reportChanged() {}
        /** `setPosition` ran. */
        virtual void positionChanged() {}
        /** The chosen service changed. The model itself never changes it after construction. */
        virtual void serviceChanged() {}
        /** `setListenAs` changed the listen mode. */
        virtual void listenChanged() {}
        /** `setSource` ran. */
        virtual void sourceChanged() {}
        /** `setWaveView` changed the wave view. */
        virtual void waveViewChanged() {}
    };

    /** Keeps a pointer to the rows, which must outlive the model, and chooses the first row's
        key (none when the list is empty). */
    explicit TrackModel (const std::vector<StreamingService>& services);

    TrackModel (const TrackModel&) = delete;
    TrackModel& operator= (const TrackModel&) = delete;

    /** The row whose key is the chosen service's; null when no row has it. */
    const StreamingService* chosenService() const noexcept;

    /** The current report's verdict for the chosen service; null without a report or without
        such a verdict. */
    const Verdict* chosenServiceReading() const noexcept;

    /** Stores the name of the file being opened (no folder) and tells `sourceChanged`, also when
        it is unchanged. */
    void setSource (std::string name);

    /** Holds a partial report while the file is measured: measuring, position 0, its arrival
        stamped by `clock`; tells `reportChanged`. */
    void setPartial (Measured partial);

    /** Holds the final report: not measuring, position 0, its arrival stamped by `clock`; tells
        `reportChanged`. */
    void setReport (Measured finished);

    /** Drops the report and its time: not measuring, position 0; tells `reportChanged`, also when
        there was none. */
    void clear();

    /** Moves the play position, clamped to 0 .. the report's length (0 .. 0 without a report, and
        0 for a value that is not a number); tells `positionChanged`, always. */
    void setPosition (double seconds);

    /** 0 plays the file as it is, 1 as the chosen service plays it. Tells `listenChanged` only
        when the mode changes. */
    void setListenAs (int mode);

    /** Stores the view and tells `waveViewChanged`, unless it equals the stored one field by
        field. */
    void setWaveView (const WaveView& view);

    /** The services the track can be heard as. */
    const std::vector<StreamingService>& services() const noexcept { return *serviceRows; }
    /** The current measurement: partial while `measuring`, else the final one; none before a
        measurement and after `clear`. */
    const std::optional<Measured>& report() const noexcept { return current; }
    /** True while `report` is a partial report. */
    bool measuring() const noexcept { return isMeasuring; }
    /** When the current report reached the model: for the final one, when its measurement
        ended; for a partial one, when its latest part came. The zero time without a report. */
    juce::Time reportTime() const noexcept { return reportArrived; }
    /** The play position in seconds. */
    double position() const noexcept { return playSeconds; }
    /** The key of the service the track is heard as; empty when the list was empty. */
    const std::string& chosenServiceKey() const noexcept { return chosenKey; }
    /** 0 the file as it is, 1 as the chosen service plays it. */
    int listen() const noexcept { return listenMode; }
    /** The name of the file being opened and measured; empty once its measurement ended. */
    const std::string& source() const noexcept { return sourceName; }
    /** How the waveform is drawn. */
    const WaveView& waveView() const noexcept { return view; }
    /** The registered listeners: add and remove here. */
    juce::ListenerList<Listener>& listeners() noexcept { return listenerList; }

    /** The clock that stamps a report's arrival: the current time unless the owner sets another
        (the tests, which fix it). */
    std::function<juce::Time()> clock { [] { return juce::Time::getCurrentTime(); } };

private:
    /** The clock's time, or the current time when the owner emptied it. */
    juce::Time stampNow() const;

    const std::vector<StreamingService>* serviceRows;
    std::optional<Measured> current;
    bool isMeasuring = false;
    juce::Time reportArrived;
    double playSeconds = 0.0;
    std::string chosenKey;
    int listenMode = 0;
    std::string sourceName;
    WaveView view;
    juce::ListenerList<Listener> listenerList;
};
} // namespace tamblet::dorvel

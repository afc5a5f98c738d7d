#pragma once

#include "dorvel/app/TrackModel.h"
#include "dorvel/app/shell/TrackScreen.h"
#include "dorvel/i18n/Phrasebook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace tamblet::brimvale
{
/** The product's screen until the desk screen exists, which takes its place: the open track's
    file name (or the file being measured) and its integrated loudness, loudness range and true
    peak, on the window's background, so that the window shows what was measured. It follows the
    track model and the language, and offers none of the screen operations. Message thread. */
class ReadingsScreen final : public dorvel::TrackScreen,
                             private dorvel::TrackModel::Listener,
                             private i18n::Phrasebook::Listener
{
public:
    /** Shows the model's track; the model outlives the screen. */
    explicit ReadingsScreen (dorvel::TrackModel& model);
    ~ReadingsScreen() override;

    ReadingsScreen (const ReadingsScreen&) = delete;
    ReadingsScreen& operator= (const ReadingsScreen&) = delete;

    /** The line that names the track: the report's file name (no folder), "Measuring …" while a
        file is being opened, empty without a track. */
    juce::String nameLine() const;

    /** The three readings as label and value ("Integrated", "−14.0 LUFS"), in that order; the
        value "n/a" for a reading the report lacks; none without a report. */
    std::vector<std::pair<juce::String, juce::String>> readingLines() const;

    void paint (juce::Graphics& g) override;

private:
    void reportChanged() override;
    void sourceChanged() override;
    void languageChanged() override;

    dorvel::TrackModel& track;
};
} // namespace tamblet::brimvale

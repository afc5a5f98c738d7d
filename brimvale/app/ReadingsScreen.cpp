/*
 * Paints the track's name and three loudness readings as a centred block. Nothing is cached: paint
 * asks nameLine and readingLines, which read the track model and the phrasebook afresh, so the
 * listener callbacks need do no more than repaint. The constructor registers with both sources and
 * the destructor leaves them again.
 */
#include "brimvale/app/ReadingsScreen.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/view/MinusSigns.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace tamblet::brimvale
{
namespace
{
// The length is passed along because a string_view need not end in a zero byte.
juce::String utf8 (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

// A missing reading goes through formatReading and gets no unit; a present one has one decimal, a
// space and the unit.
juce::String readingValue (std::optional<double> value, const char* unit)
{
    if (! value.has_value())
        return utf8 (vantrel::session::formatReading (value, 1));
    return dorvel::withMinusSigns (vantrel::session::formatFixed (*value, 1).append (" ").append (unit));
}
} // namespace

ReadingsScreen::ReadingsScreen (dorvel::TrackModel& model) : track (model)
{
    // Promises JUCE that the whole area is painted, which the fillAll in paint keeps.
    setOpaque (true);
    track.listeners().add (this);
    i18n::Phrasebook::instance().addListener (this);
}

ReadingsScreen::~ReadingsScreen()
{
    // Both removals are needed: the phrasebook and the model outlive the screen and would
    // otherwise call a destroyed listener.
    i18n::Phrasebook::instance().removeListener (this);
    track.listeners().remove (this);
}

juce::String ReadingsScreen::nameLine() const
{
    // A file being opened comes before the report, so its name shows even while the model still
    // holds an earlier report.
    if (! track.source().empty())
        return i18n::Phrasebook::instance().wordsWith ("measuringFile", { utf8 (track.source()) });
    if (const auto& report = track.report())
        return juce::File::createFileWithoutCheckingPath (utf8 (report->path)).getFileName();
    return {};
}

std::vector<std::pair<juce::String, juce::String>> ReadingsScreen::readingLines() const
{
    const auto& report = track.report();
    if (! report.has_value())
        return {};
    const auto& book = i18n::Phrasebook::instance();
    const auto& readings = report->report;
    return { { book.words ("readingIntegrated"), readingValue (readings.integratedLufs, "LUFS") },
             { book.words ("readingLra"), readingValue (readings.lraLu, "LU") },
             { book.words ("readingTruePeak"), readingValue (readings.truePeakDbtp, "dBTP") } };
}

void ReadingsScreen::paint (juce::Graphics& g)
{
    g.fillAll (dorvel::backgroundColour);

    const auto name = nameLine();
    const auto lines = readingLines();
    const float nameHeight = 30.0f;
    const float lineHeight = 34.0f;
    // With three readings this is 30 + 24 + 3 * 34 = 156 high; without a report it is 54, and the
    // name moves to the middle.
    const float blockHeight = nameHeight + 24.0f + lineHeight * static_cast<float> (lines.size());
    auto area = getLocalBounds().toFloat().withSizeKeepingCentre (std::min (560.0f, static_cast<float> (getWidth())), blockHeight);

    g.setColour (dorvel::textColour);
    g.setFont (dorvel::uiFont (26.0f, juce::Font::bold));
    g.drawFittedText (name, area.removeFromTop (nameHeight).toNearestInt(), juce::Justification::centred, 1);
    area.removeFromTop (24.0f);

    for (const auto& [label, value] : lines)
    {
        auto row = area.removeFromTop (lineHeight);
        // removeFromLeft also shrinks row to its right half. In a row 560 wide each half is 280,
        // and the insets of 12 leave a gap of 24 between label and value.
        const auto labelArea = row.removeFromLeft (row.getWidth() / 2.0f).reduced (12.0f, 0.0f);
        g.setColour (dorvel::mutedColour);
        g.setFont (dorvel::uiFont (18.0f, juce::Font::plain));
        g.drawFittedText (label, labelArea.toNearestInt(), juce::Justification::centredRight, 1);
        g.setColour (dorvel::textColour);
        g.setFont (dorvel::uiFont (22.0f, juce::Font::bold));
        g.drawFittedText (value, row.reduced (12.0f, 0.0f).toNearestInt(), juce::Justification::centredLeft, 1);
    }
}

void ReadingsScreen::reportChanged() { repaint(); }
void ReadingsScreen::sourceChanged() { repaint(); }
void ReadingsScreen::languageChanged() { repaint(); }
} // namespace tamblet::brimvale

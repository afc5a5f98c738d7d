/*
 * Turns the outcome of a failed measurement into one phrase from the phrasebook, in a switch over
 * the failure kind. Kinds that need figures fill them in from the outcome or from the meters'
 * limits, formatted as text first.
 */
#include "brimvale/desk/OpenErrorWords.h"

#include "core/measure/MeterLimits.h"
#include "core/messages/NumberFormat.h"
#include "dorvel/i18n/Phrasebook.h"

#include <string>

namespace tamblet::brimvale
{
namespace
{
juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

juce::String khz (double sampleRate)
{
    return utf8 (vantrel::session::formatKhz (sampleRate));
}
} // namespace

juce::String openErrorWords (const MeasureOutcome& outcome, const juce::String& formats)
{
    const auto& book = i18n::Phrasebook::instance();
    switch (outcome.failure)
    {
        case MeasureFailure::noSuchFile:
            return book.words ("openNoSuchFile");
        case MeasureFailure::notAudio:
            return book.wordsWith ("openNotAudio", { formats });
        case MeasureFailure::outsideLimits:
        {
            // Asked for at each call, so the figures in the message follow the limits if those
            // change.
            const MeterLimits limits = meterLimits();
            // The file's own rate and channels go first, then the lowest and highest rate and the
            // most channels allowed.
            return book.wordsWith ("openUnsupported",
                                   { khz (outcome.format.sampleRate), i18n::channelWords (outcome.format.channels),
                                     khz (limits.minimumRate), khz (limits.maximumRate),
                                     juce::String (limits.maximumChannels) });
        }
        case MeasureFailure::tooLong:
            return book.words ("openTooLong");
        case MeasureFailure::readError:
        {
            // A source that never told its rate cannot place the frames in time: the read ended
            // at the start as far as anyone can say.
            const double rate = outcome.format.sampleRate;
            // 441000 frames at 44100 Hz give 10 seconds; the check also keeps a zero rate out of
            // the division.
            const double seconds = isPositiveFinite (rate) ? static_cast<double> (outcome.framesRead) / rate : 0.0;
            return book.wordsWith ("openReadError", { utf8 (vantrel::session::formatDuration (seconds)) });
        }
        case MeasureFailure::cancelled:
            return book.words ("openCancelled");
        case MeasureFailure::none:
            break;
    }
    // Without a default case a compiler can warn of a failure kind left out above; a value with no
    // case ends here with empty text.
    return {};
}
} // namespace tamblet::brimvale

#pragma once

#include "appkit/ProductCard.h"
#include "core/messages/reports/MeasurementReport.h"

#include <juce_core/juce_core.h>

#include <string>

namespace tamblet::dorvel
{
/** What the desktop program's reports say about their making: the product's display name, a
    blank and the program's version ("Pellory Brimvale 1.0.0"), and when the file was measured
    (`localIsoTime`). The zero time (no measurement) leaves the measured text empty. */
vantrel::session::ReportStamp reportStamp (const vantrel::appkit::ProductCard& card, juce::Time measured);

/** The time as local ISO 8601 text with milliseconds and the UTC offset, as
    "2024-05-01T12:34:56.789+02:00", "Z" for a zero offset. The offset is the one in force at that
    instant, so the text always names the instant itself, also in the hours around a change to or
    from summer time. */
std::string localIsoTime (juce::Time time);
} // namespace tamblet::dorvel

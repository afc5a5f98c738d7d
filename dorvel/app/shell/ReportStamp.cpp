#include "dorvel/app/shell/ReportStamp.h"

#include "core/jobs/BuildInfo.h"

#include <cstdlib>

namespace tamblet::dorvel
{
vantrel::session::ReportStamp reportStamp (const vantrel::appkit::ProductCard& card, juce::Time measured)
{
    vantrel::session::ReportStamp stamp;
    stamp.app = card.displayName().append (" ").append (vantrel::session::programVersion());
    if (measured != juce::Time())
        stamp.measured = localIsoTime (measured);
    return stamp;
}

std::string localIsoTime (juce::Time time)
{
    // juce::Time::toISO8601 takes its offset from the UTC fields read as local time, which lands on
    // the wrong side of a summer-time change for an hour or two around it (and writes -00:30 as
    // +00:30). The local fields read back as UTC differ from the instant by exactly its offset.
    const int year = time.getYear(), month = time.getMonth(), day = time.getDayOfMonth();
    const int hours = time.getHours(), minutes = time.getMinutes(), seconds = time.getSeconds();
    const int millis = time.getMilliseconds();
    const juce::Time fieldsAsUtc (year, month, day, hours, minutes, seconds, millis, false);
    const auto offsetMinutes = static_cast<int> ((fieldsAsUtc.toMilliseconds() - time.toMilliseconds()) / 60000);

    juce::String text = juce::String::formatted ("%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month + 1, day, hours,
                                                 minutes, seconds, millis);
    if (offsetMinutes == 0)
        text << "Z";
    else
        text << (offsetMinutes < 0 ? "-" : "+")
             << juce::String::formatted ("%02d:%02d", std::abs (offsetMinutes) / 60, std::abs (offsetMinutes) % 60);
    return text.toStdString();
}
} // namespace tamblet::dorvel

#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Where a master's damage grading stands; the numbers are stored in the master record and read
    by the messages, the job layer and the reports. */
enum class GradeStatus : std::uint8_t
{
    pending = 0,     ///< a grading is still to come
    graded = 1,
    notGraded = 2,
    stopped = 3      ///< the session ended the grading with its master
};
} // namespace vantrel::session

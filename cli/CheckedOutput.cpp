#include "cli/CheckedOutput.h"

#include <cerrno>
#include <system_error>

namespace tamblet::cli::detail
{
CheckedOutput::CheckedOutput (std::streambuf* t)
    : target (t)
{
}

std::string CheckedOutput::reason() const
{
    return error != 0 ? std::generic_category().message (error) : std::string();
}

void CheckedOutput::noteFailure (int errorNumber) noexcept
{
    // The first failure is the one to report: later ones are mostly its consequences.
    if (! hasFailed)
        error = errorNumber;
    hasFailed = true;
}

// errno is cleared before each call into the target, so a value found after a refusal is the
// one the target's own system call left, not one from earlier work.

CheckedOutput::int_type CheckedOutput::overflow (int_type c)
{
    if (traits_type::eq_int_type (c, traits_type::eof()))
        return traits_type::not_eof (c);
    if (target == nullptr)
    {
        noteFailure (0);
        return traits_type::eof();
    }
    errno = 0;
    if (traits_type::eq_int_type (target->sputc (traits_type::to_char_type (c)), traits_type::eof()))
    {
        noteFailure (errno);
        return traits_type::eof();
    }
    return c;
}

std::streamsize CheckedOutput::xsputn (const char* s, std::streamsize count)
{
    if (target == nullptr)
    {
        noteFailure (0);
        return 0;
    }
    errno = 0;
    const std::streamsize written = target->sputn (s, count);
    if (written < count)
        noteFailure (errno);
    return written;
}

int CheckedOutput::sync()
{
    if (target == nullptr)
    {
        noteFailure (0);
        return -1;
    }
    errno = 0;
    if (target->pubsync() == -1)
    {
        noteFailure (errno);
        return -1;
    }
    return 0;
}
} // namespace tamblet::cli::detail

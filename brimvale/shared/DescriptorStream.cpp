/*
 * Passes a position it keeps itself to each pwrite, so the descriptor's own offset does not place
 * the bytes.
 */
#include "brimvale/shared/DescriptorStream.h"

#include <cerrno>
#include <unistd.h>

namespace tamblet::brimvale::files
{
DescriptorStream::DescriptorStream (int descriptor_) noexcept : descriptor (descriptor_)
{
}

void DescriptorStream::flush()
{
}

bool DescriptorStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0 || ::lseek (descriptor, static_cast<off_t> (newPosition), SEEK_SET) < 0)
    {
        // lseek is skipped for a negative position, so errno says nothing of it.
        error = newPosition < 0 ? EINVAL : errno;
        return false;
    }
    position = newPosition;
    return true;
}

juce::int64 DescriptorStream::getPosition()
{
    return position;
}

bool DescriptorStream::write (const void* data, size_t bytes)
{
    const auto* at = static_cast<const char*> (data);
    while (bytes > 0)
    {
        const ssize_t n = ::pwrite (descriptor, at, bytes, static_cast<off_t> (position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // pwrite returning 0 sets no errno; EIO keeps `failed` true.
            error = n < 0 ? errno : EIO;
            return false;
        }
        // After 60 of 100 bytes, the next pass writes 40 at position + 60.
        at += n;
        bytes -= static_cast<size_t> (n);
        position += n;
    }
    return true;
}
} // namespace tamblet::brimvale::files

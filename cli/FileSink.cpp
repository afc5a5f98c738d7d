#include "cli/FileSink.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace tamblet::cli
{
namespace
{
/** A sink through the system's own calls: a short write is carried on until the system says why
    it stops, so a full disk is named as such, and the end is synced to the disk. */
class DescriptorSink final : public FileSink
{
public:
    /** A new file (`fresh`), or a device or pipe that already exists and is written into. */
    DescriptorSink (const juce::File& file, bool fresh) : syncs (fresh)
    {
        // O_EXCL: a name another writer took in the meantime is refused, never shared.
        const int flags = fresh ? O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC : O_WRONLY | O_CLOEXEC;
        descriptor = ::open (file.getFullPathName().toRawUTF8(), flags, 0666);
        if (descriptor < 0)
            fail (errno);
        held.reserve (capacity);
    }

    ~DescriptorSink() override
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    bool write (const void* data, size_t size) override
    {
        if (failure)
            return false;
        held.append (static_cast<const char*> (data), size);
        position += static_cast<juce::int64> (size);
        if (held.size() >= capacity)
            drain();
        return ! failure;
    }

    void flush() override { drain(); }
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }
    juce::int64 getPosition() override { return position; }

    std::optional<std::string> finish() override
    {
        drain();
        // A device or a pipe has no disk to sync to.
        if (! failure && syncs && ::fsync (descriptor) != 0)
            fail (errno);
        if (descriptor >= 0 && ::close (descriptor) != 0)
            fail (errno);
        descriptor = -1;
        return failure;
    }

private:
    static constexpr std::size_t capacity = 1 << 16;

    void fail (int errorNumber)
    {
        if (! failure)
            failure = std::generic_category().message (errorNumber);
    }

    void drain()
    {
        const char* next = held.data();
        std::size_t left = failure ? 0 : held.size();
        while (left > 0)
        {
            const auto written = ::write (descriptor, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                fail (written < 0 ? errno : EIO);
                break;
            }
            next += written;
            left -= static_cast<std::size_t> (written);
        }
        held.clear();
    }

    bool syncs = true;
    int descriptor = -1;
    std::string held;
    juce::int64 position = 0;
    std::optional<std::string> failure;
};

std::filesystem::path pathOf (const juce::File& file)
{
    // Paths are bytes on this system, so the UTF-8 text is the path as it is.
    return std::filesystem::path (file.getFullPathName().toStdString());
}

/** A name beside the target that no other file has, hidden so that a folder listing does not
    show a picture being written. */
juce::File partFileBeside (const juce::File& target)
{
    std::random_device entropy;
    for (;;)
    {
        const auto random = (static_cast<std::uint64_t> (entropy()) << 32) | entropy();
        const auto part = target.getSiblingFile ("." + target.getFileName() + "."
                                                 + juce::String::toHexString (static_cast<juce::int64> (random)) + ".part");
        if (! part.exists())
            return part;
    }
}
} // namespace

std::unique_ptr<FileSink> openFileSink (const juce::File& file)
{
    return std::make_unique<DescriptorSink> (file, true);
}

std::optional<std::string> replaceFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                                        const FileSinkOpener& open)
{
    std::error_code error;
    auto destination = pathOf (target);
    // A link is followed, so that the file it names gets the new contents and the link stays a link.
    if (std::filesystem::is_symlink (std::filesystem::symlink_status (destination, error)))
        if (auto named = std::filesystem::canonical (destination, error); ! error)
            destination = named;
    const auto status = std::filesystem::status (destination, error);
    if (std::filesystem::exists (status) && ! std::filesystem::is_regular_file (status)
        && ! std::filesystem::is_directory (status))
    {
        // A device or a pipe is written into: renaming over it would put a plain file in its place.
        DescriptorSink sink (juce::File (juce::String::fromUTF8 (destination.c_str())), false);
        const bool written = write (sink);
        auto problem = sink.finish();
        if (! written && ! problem)
            problem = std::string();
        return problem;
    }

    const auto part = partFileBeside (juce::File (juce::String::fromUTF8 (destination.c_str())));
    std::optional<std::string> problem;
    {
        auto sink = open (part);
        if (sink == nullptr)
            problem = std::string();
        else
        {
            const bool written = write (*sink);
            problem = sink->finish();
            if (! written && ! problem)
                problem = std::string();
        }
    }

    if (! problem)
    {
        // rename() puts the new file in the old one's place in one step: no moment without a picture.
        std::filesystem::rename (pathOf (part), destination, error);
        if (! error)
            return std::nullopt;
        problem = error.message();
    }
    std::filesystem::remove (pathOf (part), error);
    return problem;
}
} // namespace tamblet::cli

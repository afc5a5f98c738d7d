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
    explicit DescriptorSink (const juce::File& file)
    {
        // O_EXCL: a name another writer took in the meantime is refused, never shared.
        descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
        if (! failure && ::fsync (descriptor) != 0)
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
    return std::make_unique<DescriptorSink> (file);
}

std::optional<std::string> replaceFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                                        const FileSinkOpener& open)
{
    const auto part = partFileBeside (target);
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

    std::error_code error;
    if (! problem)
    {
        // rename() puts the new file in the old one's place in one step: no moment without a picture.
        std::filesystem::rename (pathOf (part), pathOf (target), error);
        if (! error)
            return std::nullopt;
        problem = error.message();
    }
    std::filesystem::remove (pathOf (part), error);
    return problem;
}
} // namespace tamblet::cli

#include "brimvale/shared/MasterFiles.h"

#include "brimvale/shared/DescriptorStream.h"
#include "brimvale/shared/Quantizer.h"
#include "brimvale/shared/WholeSource.h"
#include "core/messages/CoreTexts.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tamblet::brimvale::files
{
namespace
{
constexpr int blockFrames = 65536;
constexpr const char* unfinishedSuffix = ".part";

std::unique_ptr<juce::AudioFormat> formatFor (int format)
{
    switch (format)
    {
        case aiff: return std::make_unique<juce::AiffAudioFormat>();
        case flac: return std::make_unique<juce::FlacAudioFormat>();
        default: return std::make_unique<juce::WavAudioFormat>();
    }
}

/** The samples of frames [start, start + n) of a channel, zeros past its end. */
void copyBlock (const std::vector<float>& channel, std::size_t start, int n, float* out)
{
    const std::size_t available = channel.size() > start ? std::min<std::size_t> (channel.size() - start, static_cast<std::size_t> (n)) : 0;
    std::copy_n (channel.data() + start, available, out);
    std::fill (out + available, out + n, 0.0f);
}

/** Writes every block; false at the first the writer refuses. */
bool writeBlocks (juce::AudioFormatWriter& writer, const std::vector<std::vector<float>>& channels, bool floating, bool dither)
{
    const std::size_t frames = channels.front().size();
    const std::size_t count = channels.size();
    std::vector<std::vector<float>> floats (count, std::vector<float> (blockFrames));
    std::vector<std::vector<std::int32_t>> ints (floating ? 0 : count, std::vector<std::int32_t> (blockFrames));
    // The writers take one pointer per channel and a null after the last.
    std::vector<const int*> pointers (count + 1, nullptr);
    Quantizer quantizer (writer.getBitsPerSample(), dither);

    for (std::size_t start = 0; start < frames; start += blockFrames)
    {
        const int n = static_cast<int> (std::min<std::size_t> (blockFrames, frames - start));
        for (std::size_t c = 0; c < count; ++c)
        {
            copyBlock (channels[c], start, n, floats[c].data());
            if (floating)
            {
                // A floating-point writer reads its ints as the floats they hold.
                pointers[c] = reinterpret_cast<const int*> (floats[c].data());
            }
            else
            {
                quantizer.run (floats[c].data(), ints[c].data(), n);
                pointers[c] = ints[c].data();
            }
        }
        if (! writer.write (pointers.data(), n))
            return false;
    }
    return true;
}

std::uint32_t readLe32 (const std::uint8_t* b) noexcept
{
    return std::uint32_t (b[0]) | std::uint32_t (b[1]) << 8 | std::uint32_t (b[2]) << 16 | std::uint32_t (b[3]) << 24;
}

void writeLe (std::uint8_t* b, std::uint32_t value, int bytes) noexcept
{
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<std::uint8_t> (value >> (8 * i));
}

/** Gives a floating-point WAV file the header its readers expect of a format other than PCM: a
    format chunk of 18 bytes whose extension size is 0, and a fact chunk with the frame count.
    JUCE's writer leaves a plain 16-byte format chunk behind a padding chunk; the two are written
    again in the padding's room, so the samples stay where they are. 0, or the errno of a read or
    write that failed; a header in another shape is left as it is. */
int completeFloatWavHeader (int descriptor)
{
    std::array<std::uint8_t, 256> head {};
    const ssize_t got = ::pread (descriptor, head.data(), head.size(), 0);
    if (got < 0)
        return errno;
    if (std::memcmp (head.data(), "RIFF", 4) != 0 || std::memcmp (head.data() + 8, "WAVE", 4) != 0)
        return 0;
    // The chunks before the samples: only padding and the plain float format chunk are moved.
    std::size_t at = 12, fmt = 0, data = 0;
    while (at + 8 <= static_cast<std::size_t> (got))
    {
        const std::uint32_t size = readLe32 (head.data() + at + 4);
        if (std::memcmp (head.data() + at, "data", 4) == 0)
        {
            data = at;
            break;
        }
        if (std::memcmp (head.data() + at, "fmt ", 4) == 0)
            fmt = at;
        else if (std::memcmp (head.data() + at, "JUNK", 4) != 0)
            return 0;
        at += 8 + size + (size & 1u);
    }
    if (fmt == 0 || data == 0 || readLe32 (head.data() + fmt + 4) != 16 || head[fmt + 8] != 3 || head[fmt + 9] != 0)
        return 0;
    const std::size_t room = data - 12;
    constexpr std::size_t format = 8 + 18, fact = 8 + 4, padding = 8;
    if (room < format + fact + padding || (room - format - fact) % 2 != 0)
        return 0;

    std::array<std::uint8_t, 16> fields {};
    std::copy_n (head.data() + fmt + 8, 16, fields.data());
    const std::uint32_t blockAlign = std::uint32_t (fields[12]) | std::uint32_t (fields[13]) << 8;
    const std::uint32_t frames = blockAlign > 0 ? readLe32 (head.data() + data + 4) / blockAlign : 0;

    std::vector<std::uint8_t> rewritten (room, 0);
    std::memcpy (rewritten.data(), "fmt ", 4);
    writeLe (rewritten.data() + 4, 18, 4);
    std::copy_n (fields.data(), 16, rewritten.data() + 8); // the extension size after them stays 0
    std::memcpy (rewritten.data() + format, "fact", 4);
    writeLe (rewritten.data() + format + 4, 4, 4);
    writeLe (rewritten.data() + format + 8, frames, 4);
    std::memcpy (rewritten.data() + format + fact, "JUNK", 4);
    writeLe (rewritten.data() + format + fact + 4, static_cast<std::uint32_t> (room - format - fact - padding), 4);
    DescriptorStream out (descriptor);
    if (! out.setPosition (12) || ! out.write (rewritten.data(), rewritten.size()))
        return out.error;
    return 0;
}

/** The failure text of a key with its argument and, when there is one, the system's reason. */
std::string failWithReason (std::string_view key, std::string_view argument, int error)
{
    std::string text = failText (key, argument);
    if (error != 0)
        text.append (": ").append (std::strerror (error));
    return text;
}

/** Writes the channels into the open, empty file `target` through its descriptor, which stays
    open; the failure text, or empty. */
std::string writeInto (int descriptor, const juce::File& target, const std::vector<std::vector<float>>& channels,
                       double sampleRate, Delivery delivery)
{
    const std::string path = target.getFullPathName().toStdString();
    const bool wav = delivery.format != aiff && delivery.format != flac;
    const bool floating = delivery.bits == 0 || (wav && delivery.bits == 32);
    const int bits = floating ? 32 : (delivery.bits == 32 ? 24 : delivery.bits);
    // Only WAV holds floating-point samples; the headers hold the rate as a 32-bit whole number
    // of Hz and the channel count in 16 bits.
    const bool writable = (wav || ! floating) && std::isfinite (sampleRate) && sampleRate >= 1.0 && sampleRate < 4294967296.0
                       && channels.size() <= 65535;
    auto stream = std::make_unique<DescriptorStream> (descriptor);
    DescriptorStream& written = *stream;
    std::unique_ptr<juce::AudioFormat> format = formatFor (delivery.format);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        writable ? format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels.size()), bits, {}, 0)
                 : nullptr);
    if (writer == nullptr)
        return failWithReason ("failCannotWrite", path, written.error);
    stream.release(); // the writer owns it now

    const bool dither = ! floating && bits > 0 && ! Quantizer::exact (channels, bits);
    const bool blocks = writeBlocks (*writer, channels, floating, dither);
    // The writer's last words (the header's sizes) go out as it closes, so its stream's record is
    // read before and after.
    int error = written.error;
    writer.reset();
    if (! blocks || error != 0)
        return failWithReason ("failDiskRefused", target.getFileName().toStdString(), error != 0 ? error : EIO);
    if (floating && wav)
        error = completeFloatWavHeader (descriptor);
    if (error != 0)
        return failWithReason ("failDiskRefused", target.getFileName().toStdString(), error);
    return {};
}

/** Makes a new file from a mkostemps template (six X, then `suffixLength` bytes), open for
    writing: its descriptor with its path in `made`, or -1 with errno set. */
int madeFromTemplate (const std::string& pattern, int suffixLength, std::string& made)
{
    std::vector<char> name (pattern.begin(), pattern.end());
    name.push_back ('\0');
    const int descriptor = ::mkostemps (name.data(), suffixLength, O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    // As an ordinary new file would be, not private to its maker (mkostemps makes it 0600).
    ::fchmod (descriptor, 0644);
    made = name.data();
    return descriptor;
}

/** Moves `from` to `to` unless `to` exists (a link there counts as a file and is not followed);
    0, or the errno of the failure (EEXIST when taken). */
int moveWithoutReplacing (const char* from, const char* to)
{
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without that rename: a second link is made only where no file is.
    if (::link (from, to) == 0)
    {
        ::unlink (from);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Nor links: the name is claimed by an empty file made exclusively, and the master moves over it.
    const int descriptor = ::open (to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return errno;
    ::close (descriptor);
    if (::rename (from, to) == 0)
        return 0;
    const int failure = errno;
    ::unlink (to);
    return failure;
}

/** The longest file name, in bytes, that the folder's file system takes (255 where it does not say). */
std::size_t nameBytesAllowed (const std::string& folder)
{
    const long most = ::pathconf (folder.c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<std::size_t> (most) : 255;
}

/** Flushes and closes a written descriptor: 0, or the errno of the first failure. */
int finishDescriptor (int descriptor, bool sync)
{
    int error = sync && ::fsync (descriptor) != 0 ? errno : 0;
    if (::close (descriptor) != 0 && error == 0)
        error = errno;
    return error;
}

/** The mkostemps template of a hidden unfinished file in the folder: "." + stem + tail + six X +
    ".part". Its dot and random part must not make a name the folder takes too long: the stem is
    cut there, at a whole character. */
std::string unfinishedPattern (const std::string& folderPath, const std::string& stem, const std::string& tail)
{
    const std::size_t room = nameBytesAllowed (folderPath);
    const std::size_t added = 1 + tail.size() + 7 + std::strlen (unfinishedSuffix);
    std::string hidden = stem.substr (0, room > added ? std::min (stem.size(), room - added) : 0);
    while (! hidden.empty() && hidden.size() < stem.size() && (static_cast<unsigned char> (stem[hidden.size()]) & 0xc0) == 0x80)
        hidden.pop_back();
    return folderPath + "/." + hidden + tail + ".XXXXXX" + unfinishedSuffix;
}

/** Writes the channels as `write` does, but into a hidden file beside the target, flushed to the
    disk, that takes the target's name only once it is whole: a failed write leaves the file that
    was there as it was, and no hidden file behind. A link at the target is replaced, never
    followed. */
std::string writeReplacing (const juce::File& target, const std::vector<std::vector<float>>& channels, double sampleRate,
                            Delivery delivery)
{
    if (channels.empty())
        return failText ("failNoSamples", "");
    const std::string path = target.getFullPathName().toStdString();
    const std::string name = target.getFileName().toStdString();
    std::string unfinished;
    const int descriptor = madeFromTemplate (unfinishedPattern (target.getParentDirectory().getFullPathName().toStdString(), name, ""),
                                             static_cast<int> (std::strlen (unfinishedSuffix)), unfinished);
    if (descriptor < 0)
        return failWithReason ("failCannotWrite", path, errno);

    std::string text = writeInto (descriptor, target, channels, sampleRate, delivery);
    const int closed = finishDescriptor (descriptor, text.empty());
    if (text.empty() && closed != 0)
        text = failWithReason ("failDiskRefused", name, closed);
    if (text.empty() && ::rename (unfinished.c_str(), path.c_str()) != 0)
        text = failWithReason ("failCannotWrite", path, errno);
    if (! text.empty())
        ::unlink (unfinished.c_str());
    return text;
}
} // namespace

std::string failText (std::string_view key, std::string_view argument)
{
    return vantrel::session::coreText (key, { argument });
}

Samples read (const juce::File& file)
{
    WholeSource whole = readWholeSource (file.getFullPathName().toStdString());
    Samples samples;
    if (whole.status != WholeSource::read)
    {
        samples.error = failText ("failCannotRead", file.getFileName().toStdString());
        return samples;
    }
    samples.channels = std::move (whole.channels);
    samples.sampleRate = whole.sampleRate;
    samples.bits = static_cast<int> (whole.bits);
    return samples;
}

std::string write (const juce::File& target, const std::vector<std::vector<float>>& channels, double sampleRate,
                   Delivery delivery)
{
    if (channels.empty())
        return failText ("failNoSamples", "");

    // The file at the path is replaced by a new one made exclusively: a link planted at the name
    // after the old file went is refused, never followed.
    const std::string path = target.getFullPathName().toStdString();
    if (::unlink (path.c_str()) != 0 && errno != ENOENT)
        return failWithReason ("failCannotWrite", path, errno);
    const int descriptor = ::open (path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return failWithReason ("failCannotWrite", path, errno);

    // From here the file is ours, and a failure removes it: no broken file stays under a
    // master's name.
    std::string text = writeInto (descriptor, target, channels, sampleRate, delivery);
    const int closed = finishDescriptor (descriptor, false);
    if (text.empty() && closed != 0)
        text = failWithReason ("failDiskRefused", target.getFileName().toStdString(), closed);
    if (! text.empty())
        ::unlink (path.c_str());
    return text;
}

std::string writeNew (const juce::File& folder, const std::string& stem, const std::vector<std::vector<float>>& channels,
                      double sampleRate, Delivery delivery, juce::File& written,
                      const std::function<void (const juce::File&)>& made)
{
    const std::string ext = extension (delivery);
    const juce::File meant = folder.getChildFile (juce::String::fromUTF8 ((stem + ext).c_str()));
    written = juce::File();
    if (channels.empty())
        return failText ("failNoSamples", "");

    // A hidden name of the master's own, made exclusively (so never through a link): a reader
    // never sees a part of a master under a master's name, and one a crash leaves says what it was.
    std::string unfinished;
    const int descriptor = madeFromTemplate (unfinishedPattern (folder.getFullPathName().toStdString(), stem, ext),
                                             static_cast<int> (std::strlen (unfinishedSuffix)), unfinished);
    if (descriptor < 0)
        return failWithReason ("failCannotWrite", meant.getFullPathName().toStdString(), errno);
    const juce::File part (juce::String::fromUTF8 (unfinished.c_str()));
    if (made)
        made (part);

    std::string text = writeInto (descriptor, meant, channels, sampleRate, delivery);
    const int closed = finishDescriptor (descriptor, text.empty());
    if (text.empty() && closed != 0)
        text = failWithReason ("failDiskRefused", meant.getFileName().toStdString(), closed);
    if (! text.empty())
    {
        ::unlink (unfinished.c_str());
        return text;
    }

    // The first free name of the stem, taken in one step that never replaces a file, also when
    // another run takes names in the same folder at the same time.
    for (int number = 1;; ++number)
    {
        std::string name = stem;
        if (number > 1)
            name.append (" ").append (std::to_string (number));
        name.append (ext);
        const juce::File file = folder.getChildFile (juce::String::fromUTF8 (name.c_str()));
        const int failure = moveWithoutReplacing (unfinished.c_str(), file.getFullPathName().toRawUTF8());
        if (failure == 0)
        {
            written = file;
            return {};
        }
        if (failure != EEXIST)
        {
            ::unlink (unfinished.c_str());
            return failWithReason ("failCannotWrite", meant.getFullPathName().toStdString(), failure);
        }
    }
}

std::string nameRefusal (const juce::File& folder, const std::string& name)
{
    return name.size() > nameBytesAllowed (folder.getFullPathName().toStdString()) ? std::strerror (ENAMETOOLONG) : std::string();
}

std::string folderRefusal (const juce::File& folder)
{
    std::string probe;
    const int descriptor = madeFromTemplate (folder.getFullPathName().toStdString() + "/.brimvale-probe.XXXXXX", 0, probe);
    if (descriptor < 0)
        return std::strerror (errno);
    ::close (descriptor);
    ::unlink (probe.c_str());
    return {};
}

std::string writeMaster (const juce::File& source, const juce::File& target, Delivery delivery)
{
    const Samples samples = read (source);
    if (samples.channels.empty())
        return samples.error;
    // The target is often a file the user keeps and agreed to replace: it goes only once its
    // successor is whole.
    return writeReplacing (target, samples.channels, samples.sampleRate, delivery);
}
} // namespace tamblet::brimvale::files

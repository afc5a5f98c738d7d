#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/measure/Measurer.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

using namespace tamblet;

namespace
{
// The input's first byte picks the extension, which picks the reader; the seed generator writes
// the same byte before each seed file.
constexpr const char* extensions[] = { ".wav", ".aiff", ".flac", ".mp3", ".ogg", ".opus" };
constexpr std::size_t extensionCount = sizeof (extensions) / sizeof (extensions[0]);

// Integer samples never pass full scale and a lossy decoder's overshoot stays within a few dB;
// no interpolation between such samples comes near 10 dB above them, so a true peak beyond this
// limit is a reader or meter fault.
constexpr double truePeakLimitDbtp = 20.0;

// A header can declare hours of audio in a few bytes and the readers serve silence past the
// data, so a source ends after this many samples (all channels): close to 3 s of 48 kHz
// stereo, which keeps every input well under a second with the sanitizers.
constexpr std::int64_t sampleBudget = 1 << 18;

[[noreturn]] void fail (const char* what, const std::string& detail)
{
    std::fprintf (stderr, "AudioFileFuzz: %s: %s\n", what, detail.c_str());
    std::fflush (stderr);
    std::abort();
}

std::uint32_t littleWord (const std::uint8_t* b) { return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t { b[3] } << 24); }
std::uint16_t littleHalf (const std::uint8_t* b) { return static_cast<std::uint16_t> (b[0] | (b[1] << 8)); }

bool namesAt (const std::uint8_t* data, std::size_t size, std::size_t at, const char* name)
{
    return at + 4 <= size && std::memcmp (data + at, name, 4) == 0;
}

// Whether a WAV or AIFF file's header may make the reader take its samples as floats, which can
// hold any value. The source says nothing of its sample type, so the bytes decide: any "fmt "
// with the IEEE float tag (3) or the extensible tag whose sub-format starts with it, or any
// "COMM" naming fl32 or FL32. Every chunk a reader's walk can reach starts with its name, so a
// scan of all the bytes finds at least the chunks the reader saw.
bool mayHoldFloats (const std::uint8_t* data, std::size_t size, bool aiff)
{
    for (std::size_t at = 0; at + 4 <= size; ++at)
    {
        if (aiff)
        {
            if (namesAt (data, size, at, "COMM") && (namesAt (data, size, at + 26, "fl32") || namesAt (data, size, at + 26, "FL32")))
                return true;
        }
        else if (namesAt (data, size, at, "fmt ") && at + 10 <= size)
        {
            const auto tag = littleHalf (data + at + 8);
            if (tag == 3 || (tag == 0xfffe && at + 36 <= size && littleWord (data + at + 32) == 3))
                return true;
        }
    }
    return false;
}

/** A source that ends after the sample budget; the declared length stays the file's own, so the
    meters are prepared exactly as for the file. */
class BudgetSource final : public AudioSource
{
public:
    explicit BudgetSource (std::unique_ptr<AudioSource> s)
        : source (std::move (s)), frameBudget (sampleBudget / std::max (1, source->format().channels)) {}

    SourceFormat format() const override { return source->format(); }

    int read (float* const* channels, int maxFrames) override
    {
        const auto left = frameBudget - served;
        if (left <= 0)
            return 0;
        const int n = source->read (channels, static_cast<int> (std::min<std::int64_t> (maxFrames, left)));
        if (n > 0)
            served += n;
        return n;
    }

private:
    std::unique_ptr<AudioSource> source;
    std::int64_t frameBudget;
    std::int64_t served = 0;
};

class BudgetFactory final : public SourceFactory
{
public:
    OpenedSource open (const std::string& path) override
    {
        auto opened = files.open (path);
        if (opened.source != nullptr)
            opened.source = std::make_unique<BudgetSource> (std::move (opened.source));
        return opened;
    }

    std::string readableFormats() override { return files.readableFormats(); }
    std::string formatNotes() override { return files.formatNotes(); }

private:
    JuceSourceFactory files;
};

constexpr std::string_view folderPrefix = "brimvale-audio-fuzz-";

// A run that stops on a fault leaves its folder behind; the next run removes the folders of
// processes that are gone.
void removeLeftFolders (const std::filesystem::path& base)
{
    // Collected first: removing entries while the directory is read may skip others.
    std::vector<std::filesystem::path> left;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator (base, ec))
    {
        const auto name = entry.path().filename().string();
        if (name.rfind (folderPrefix, 0) != 0)
            continue;
        const auto pid = std::strtol (name.c_str() + folderPrefix.size(), nullptr, 10);
        if (pid > 0 && ::kill (static_cast<pid_t> (pid), 0) != 0 && errno == ESRCH)
            left.push_back (entry.path());
    }
    for (const auto& folder : left)
        std::filesystem::remove_all (folder, ec);
}

// One folder per process, in memory when the system has /dev/shm, so parallel fuzzers never
// share a file and writing each input costs no disk.
struct InputFolder
{
    std::filesystem::path path;

    InputFolder()
    {
        std::error_code ec;
        const std::filesystem::path shm ("/dev/shm");
        const auto base = std::filesystem::is_directory (shm, ec) ? shm : std::filesystem::temp_directory_path();
        removeLeftFolders (base);
        path = base / (std::string (folderPrefix) + std::to_string (::getpid()));
        std::filesystem::create_directories (path, ec);
        if (ec)
            fail ("cannot make the input folder", path.string() + ": " + ec.message());
    }

    ~InputFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all (path, ec);
    }
};

struct Harness
{
    InputFolder folder;
    BudgetFactory factory;
    std::vector<StreamingService> services = streamingServices();
    Measurer measurer { factory, services };
};

Harness& harness()
{
    static Harness h;
    return h;
}

void writeFile (const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        fail ("cannot write the input file", path);
    const bool written = size == 0 || std::fwrite (data, 1, size, f) == size;
    if (std::fclose (f) != 0 || ! written)
        fail ("cannot write the input file", path);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    auto& h = harness();
    const std::size_t which = data[0] % extensionCount;
    const std::string extension = extensions[which];
    const auto* body = data + 1;
    const std::size_t bodySize = size - 1;

    const auto path = (h.folder.path / ("input" + extension)).string();
    writeFile (path, body, bodySize);
    const auto outcome = h.measurer.measure (path, nullptr);
    std::remove (path.c_str());

    if (! outcome.measured)
        return 0;
    const auto& report = outcome.measured->report;
    const bool wavOrAiff = extension == ".wav" || extension == ".aiff";
    if (wavOrAiff && mayHoldFloats (body, bodySize, extension == ".aiff"))
        return 0;
    if (report.truePeakDbtp && *report.truePeakDbtp > truePeakLimitDbtp)
        fail ("true peak far above full scale",
              std::to_string (*report.truePeakDbtp) + " dBTP from a " + extension + " file of "
                  + std::to_string (report.channels) + " channel(s) at " + std::to_string (report.sampleRate) + " Hz");
    return 0;
}

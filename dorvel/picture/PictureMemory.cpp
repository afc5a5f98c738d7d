/*
 * Estimates the memory that drawing a picture takes and reads from the system how much can still
 * be had. Parsing is kept apart from reading: meminfoAvailable and cgroupAvailable work on plain
 * text, while memoryAvailable hands them the kernel's files and keeps the smallest answer. An
 * empty optional means the figure is unknown, which is not the same as 0, where nothing is left.
 * No state is kept between calls, so asking again later can give another figure.
 */
#include "dorvel/picture/PictureMemory.h"

#include "core/messages/NumberFormat.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace tamblet::dorvel
{
namespace
{
std::string_view trimmed (std::string_view text)
{
    const auto start = text.find_first_not_of (" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    const auto end = text.find_last_not_of (" \t\r\n");
    return text.substr (start, end - start + 1);
}

// Spaces and line ends around the digits are dropped first, because from_chars takes no leading
// space. Anything left behind the digits refuses the text, as do "max", an empty text and a number
// over 64 bits.
std::optional<std::uint64_t> wholeNumber (std::string_view text)
{
    text = trimmed (text);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/** The number after `key` at the start of a line ("MemAvailable:  123 kB", "inactive_file 456"),
    its unit left out. */
std::optional<std::uint64_t> valueAfter (std::string_view text, std::string_view key)
{
    for (std::size_t start = 0; start < text.size();)
    {
        // A last line without a newline has its end set to the text's size, so the next start lies
        // past it and the loop ends.
        const auto end = std::min (text.find ('\n', start), text.size());
        const auto line = text.substr (start, end - start);
        // The key has to begin the line, so "inactive_file " does not match inside
        // "total_inactive_file 9".
        if (line.starts_with (key))
        {
            auto rest = trimmed (line.substr (key.size()));
            if (const auto unit = rest.find (' '); unit != std::string_view::npos)
                rest = rest.substr (0, unit);
            return wholeNumber (rest);
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> fileText (const char* path)
{
    std::ifstream in (path);
    if (! in)
        return std::nullopt;
    // Files under /proc report a size of zero, so the text is streamed to its end instead of being
    // read by size.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::uint64_t> groupAvailable (const char* limit, const char* usage, const char* stat, std::string_view cacheKey)
{
    const auto limitText = fileText (limit);
    const auto usageText = fileText (usage);
    if (! limitText || ! usageText)
        return std::nullopt;
    // A missing stat file counts as no page cache, which makes the answer smaller rather than
    // unknown.
    return cgroupAvailable (*limitText, *usageText, fileText (stat).value_or (""), cacheKey);
}

void keepSmaller (std::optional<std::uint64_t>& least, std::optional<std::uint64_t> value)
{
    // An unknown value leaves the least as it is; the first known one is taken whatever its size.
    if (value && (! least || *value < *least))
        least = value;
}
} // namespace

std::uint64_t paintingBytes (std::int64_t pixelsHigh)
{
    constexpr std::uint64_t fixedBytes = 64u << 20;
    constexpr std::uint64_t bytesPerRow = 1u << 10;
    // 1000 rows give 67,108,864 + 1,024,000 = 68,132,864 bytes. A negative height counts as 0,
    // since the cast would turn it into a huge number.
    return fixedBytes + bytesPerRow * static_cast<std::uint64_t> (std::max<std::int64_t> (pixelsHigh, 0));
}

std::uint64_t pictureBytesNeeded (std::int64_t pixelsWide, std::int64_t pixelsHigh)
{
    const auto wide = static_cast<std::uint64_t> (std::max<std::int64_t> (pixelsWide, 0));
    const auto high = static_cast<std::uint64_t> (std::max<std::int64_t> (pixelsHigh, 0));
    // 1000 by 1000 pixels give 4,000,000 + 68,132,864 = 72,132,864 bytes. The product is formed in
    // 64 bits, where int would overflow for large pictures.
    return 4u * wide * high + paintingBytes (pixelsHigh);
}

std::optional<std::uint64_t> meminfoAvailable (std::string_view meminfo)
{
    const auto available = valueAfter (meminfo, "MemAvailable:");
    if (! available)
        return std::nullopt;
    // The kernel's kB is 1024 bytes. A text without SwapFree counts as having no swap.
    return (*available + valueAfter (meminfo, "SwapFree:").value_or (0)) * 1024u;
}

std::optional<std::uint64_t> cgroupAvailable (std::string_view limit, std::string_view usage, std::string_view stat,
                                              std::string_view cacheKey)
{
    const auto most = wholeNumber (limit);
    const auto used = wholeNumber (usage);
    if (! most || ! used)
        return std::nullopt;
    // The page cache counts as used but is given back under pressure; only the rest is held.
    const auto cache = valueAfter (stat, std::string (cacheKey) + " ").value_or (0);
    // With a limit of 1000, a usage of 700 and a cache of 200, 500 is held and 500 is left. The
    // files are read one after another, so the cache can exceed the usage; the minimum keeps the
    // unsigned difference from wrapping, as does the comparison below when the usage is over the
    // limit.
    const auto held = *used - std::min (*used, cache);
    return *most > held ? *most - held : 0;
}

std::optional<std::uint64_t> memoryAvailable()
{
    std::optional<std::uint64_t> least;
    if (const auto meminfo = fileText ("/proc/meminfo"))
        keepSmaller (least, meminfoAvailable (*meminfo));
    // cgroup v2, then v1; each the group this program's namespace sees as its root.
    keepSmaller (least, groupAvailable ("/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current",
                                        "/sys/fs/cgroup/memory.stat", "inactive_file"));
    // Without a limit, v1 gives a very large number rather than "max", so its answer loses to a
    // smaller one.
    keepSmaller (least, groupAvailable ("/sys/fs/cgroup/memory/memory.limit_in_bytes",
                                        "/sys/fs/cgroup/memory/memory.usage_in_bytes",
                                        "/sys/fs/cgroup/memory/memory.stat", "total_inactive_file"));
    if (! least)
    {
        // A system without these files: its physical memory is at least an upper bound.
        if (const int megabytes = juce::SystemStats::getMemorySizeInMegabytes(); megabytes > 0)
            least = static_cast<std::uint64_t> (megabytes) << 20;
    }
    return least;
}

std::string bytesText (std::uint64_t bytes)
{
    const double amount = static_cast<double> (bytes);
    if (bytes < 1'000'000'000u)
        return vantrel::session::formatFixed (amount / 1e6, 0) + " MB";
    return vantrel::session::formatFixed (amount / 1e9, 1) + " GB";
}
} // namespace tamblet::dorvel

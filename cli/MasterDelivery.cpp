/*
 * Settles the format and bit depth a master is written in, words them for people and keeps the
 * master's device note in step with the file. `deliveryFor` comes first, since the others take its
 * `Delivery`, or just the bits, as given. `noteDitherAsWritten` does not ask `willDither` itself;
 * the caller decides when it applies.
 */
#include "cli/MasterDelivery.h"

#include "brimvale/shared/Quantizer.h"
#include "core/messages/DeviceSummary.h"

#include <cmath>
#include <string_view>

namespace tamblet::cli
{
namespace
{
using brimvale::files::Delivery;

// The reading index of the "Devices" note.
constexpr int devicesReading = 3;

// Keeps empty pieces: a trailing newline adds an empty last line, and empty text gives one empty
// line.
std::vector<std::string> linesOf (std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0;;)
    {
        const std::size_t end = text.find ('\n', start);
        lines.emplace_back (text.substr (start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}
} // namespace

Delivery deliveryFor (const MasterOptions& options, const brimvale::MasterResult& master)
{
    Delivery delivery;
    delivery.format = options.format;
    // 0 means that no depth was asked for; the master's own is used then, or 24 when it has none.
    delivery.bits = options.bits != 0 ? options.bits : (master.bitDepth > 0 ? static_cast<int> (master.bitDepth) : 24);
    // Caps the depth without raising it: 32 becomes 24, 16 stays 16.
    if (delivery.format == brimvale::files::flac && delivery.bits > 24)
        delivery.bits = 24;
    if (delivery.format == brimvale::files::aiff && delivery.bits == 32)
        delivery.bits = 24;
    return delivery;
}

std::string formatLabel (Delivery delivery)
{
    std::string label;
    switch (delivery.format)
    {
        case brimvale::files::aiff: label = "AIFF"; break;
        case brimvale::files::flac: label = "FLAC"; break;
        default: label = "WAV"; break;
    }
    return label + " " + (delivery.bits == 32 ? std::string ("32-bit float") : std::to_string (delivery.bits) + "-bit");
}

std::string writtenFormatText (Delivery delivery, double sampleRate)
{
    // std::nearbyint rounds in the default mode, to nearest with ties to even.
    const double hz = std::isfinite (sampleRate) ? std::nearbyint (sampleRate) : 0.0;
    // An infinite or NaN rate was made 0 above, as casting it to an integer is undefined.
    return formatLabel (delivery) + ", " + std::to_string (static_cast<long long> (hz)) + " Hz";
}

bool willDither (const std::vector<std::vector<float>>& channels, Delivery delivery)
{
    const bool floatingWav = delivery.bits == 32 && delivery.format != brimvale::files::aiff
                          && delivery.format != brimvale::files::flac;
    if (floatingWav || delivery.bits <= 0)
        return false;
    // Float WAV has already returned, so 32 here means FLAC or AIFF and is tested at 24, the depth
    // `deliveryFor` gives them.
    return ! brimvale::files::Quantizer::exact (channels, delivery.bits == 32 ? 24 : delivery.bits);
}

// Looks only at the first devices note. The rewritten line no longer equals "Dither: off", so a
// second call does not count the dither twice.
void noteDitherAsWritten (brimvale::MasterResult& master, int bits)
{
    for (vantrel::session::HelpNote& note : master.readings)
    {
        if (note.kind != devicesReading)
            continue;
        std::vector<std::string> lines = linesOf (note.detail);
        for (std::string& line : lines)
        {
            if (line == "Dither: off")
            {
                line = "Dither: " + vantrel::session::ditherText (bits, false) + ", as the file is written";
                note.detail = vantrel::session::joinLines (lines);
                // Dither now counts as a used device, so 3/5 becomes 4/5, matching the changed
                // line.
                master.devicesUsed += 1;
                note.value = std::to_string (master.devicesUsed) + "/" + std::to_string (master.devicesOffered);
                return;
            }
        }
        return;
    }
}
} // namespace tamblet::cli

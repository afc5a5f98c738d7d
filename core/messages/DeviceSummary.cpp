/*
 * Builds the seven-row device summary of a master's chain and its text lines. chainSummary and
 * chainSummaryDetailed each prepare rows with a name, an on flag and a detail, and
 * chainSummaryLines counts and words them. The detailed form lets finite values of an existing
 * share plan take precedence over the chain settings. devicesLine then puts the count in front of
 * the indented rows.
 */
#include "core/messages/DeviceSummary.h"

#include "core/messages/MessageTexts.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
bool counts (const std::optional<double>& v) noexcept
{
    return v.has_value() && std::isfinite (*v);
}

std::string fmt (double value, MessageUnit unit, std::uint8_t decimals)
{
    // The English formatter keeps the figures in line with the fixed English words around them,
    // whatever the message language.
    return formatNumberEnglish (value, unit, decimals);
}

// Asked for exactly nothing and given no mix.
bool askedNothing (const DeviceShares& shares, DeviceShares::Device device)
{
    // A finite setting of 0.0 still counts as given, so a device asked for 0 with a mix of 0 is
    // not switched off by this test.
    const DeviceShare& e = shares.entries[device];
    return shares.planned && counts (e.asked) && *e.asked == 0.0 && ! counts (e.setting);
}

// The entry's value when the plan is planned and the value counts.
const std::optional<double>* planned (const DeviceShares& shares, const std::optional<double>& value)
{
    // The pointer leads into `shares` and is valid only as long as that object. Null means that
    // the chain's own setting applies.
    return shares.planned && counts (value) ? &value : nullptr;
}

std::string limiterText (double ceiling)
{
    return "ceiling " + fmt (ceiling, MessageUnit::dbtp, 1);
}
} // namespace

std::string ditherText (std::int32_t bits, bool noiseShaped)
{
    std::string text = std::to_string (bits) + "-bit TPDF";
    if (noiseShaped)
        text += ", noise-shaped";
    return text;
}

DeviceSummary chainSummaryLines (const std::vector<ChainRow>& rows)
{
    DeviceSummary summary;
    // Fixed rather than taken from rows.size(), so callers must pass all seven rows for the count
    // to be right.
    summary.total = 7;
    for (const ChainRow& row : rows)
    {
        summary.used += row.on ? 1 : 0;
        // The detail of a row that is off is dropped, so callers may fill it in regardless.
        summary.lines.push_back (std::string (row.name) + ": " + (row.on ? row.detail : std::string ("off")));
    }
    return summary;
}

DeviceSummary chainSummary (const ChainFacts& chain, bool ditherOn, bool limiterOn)
{
    // The on flags come from the parameters, not from the flags in `chain`, which supplies only
    // the ceiling and dither settings. With both parameters true the count is 2/7.
    return chainSummaryLines ({
        { "HPF", false, {} },
        { "EQ", false, {} },
        { "Mono bass", false, {} },
        { "Glue", false, {} },
        { "Saturation", false, {} },
        { "Limiter", limiterOn, limiterText (chain.ceilingDbtp) },
        { "Dither", ditherOn, ditherText (chain.ditherBits, chain.noiseShaping) },
    });
}

DeviceSummary chainSummaryDetailed (const ChainFacts& chain, const DeviceShares& shares)
{
    const DeviceShare& glue = shares.entries[DeviceShares::glue];
    const DeviceShare& saturation = shares.entries[DeviceShares::saturation];
    const DeviceShare& peakCut = shares.entries[DeviceShares::peakCut];

    const auto* plannedMix = planned (shares, glue.setting);
    // The first star follows the pointer and the second opens the optional, which planned() has
    // already found present and finite.
    const double glueMix = plannedMix != nullptr ? **plannedMix : chain.glueMix;

    const auto* plannedDrive = planned (shares, saturation.drive);
    std::string saturationText = fmt (plannedDrive != nullptr ? **plannedDrive : chain.saturationDriveDb, MessageUnit::db, 1);
    // The chain settings hold no saturation mix, so without a planned one the text gives the drive
    // alone.
    if (const auto* mix = planned (shares, saturation.setting))
        saturationText += ", mix " + fmt (**mix * 100.0, MessageUnit::percent, 0);

    std::string limiter = limiterText (chain.ceilingDbtp);
    std::optional<double> cut;
    // A planned cut wins even when needlesOn is false; the chain's own value is used only without
    // one. If neither applies, the limiter text ends after its ceiling.
    if (const auto* c = planned (shares, peakCut.setting))
        cut = **c;
    else if (chain.needlesOn)
        cut = chain.needlesDb;
    if (cut.has_value())
        limiter += ", peak cut up to " + fmt (*cut, MessageUnit::db, 1);

    // Mixes are fractions and are shown as percentages: 0.35 becomes 35. Glue and saturation need
    // both their chain flag and a plan that did not ask them for nothing, while EQ is on when any
    // of its three parts is.
    return chainSummaryLines ({
        { "HPF", chain.highPassOn, fmt (chain.highPassHz, MessageUnit::hz, 0) + ", " + std::to_string (chain.highPassSlope) + " dB/oct" },
        { "EQ", chain.tiltOn || chain.lowShelfOn || chain.bandEqOn, "on" },
        { "Mono bass", chain.monoBassOn, fmt (chain.monoBassHz, MessageUnit::hz, 0) },
        { "Glue", chain.glueOn && ! askedNothing (shares, DeviceShares::glue),
          "up to " + fmt (chain.glueUpToDb, MessageUnit::db, 1) + ", mix " + fmt (glueMix * 100.0, MessageUnit::percent, 0) },
        { "Saturation", chain.saturationOn && ! askedNothing (shares, DeviceShares::saturation), saturationText },
        { "Limiter", chain.limiterOn, limiter },
        { "Dither", chain.ditherOn, ditherText (chain.ditherBits, chain.noiseShaping) },
    });
}

std::string countOfText (const DeviceSummary& summary)
{
    return std::to_string (summary.used) + "/" + std::to_string (summary.total);
}

std::vector<std::string> devicesLine (const DeviceSummary& summary)
{
    // With two devices on, the first line is "Devices: 2/7", followed by all the rows, those that
    // are off included.
    std::vector<std::string> lines { "Devices: " + countOfText (summary) };
    for (const std::string& line : summary.lines)
        lines.push_back ("  " + line);
    return lines;
}
} // namespace vantrel::session

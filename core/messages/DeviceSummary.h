#pragma once

#include "core/messages/DeviceShares.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session
{
// The words of a master's chain as its devices note and log show them: seven fixed device rows,
// "HPF", "EQ", "Mono bass", "Glue", "Saturation", "Limiter" and "Dither". English whatever the
// message language.

/** The chain settings a summary reads, as the session reports them for the master. */
struct ChainFacts
{
    bool highPassOn = false;
    bool monoBassOn = false;
    bool glueOn = false;
    bool saturationOn = false;
    bool tiltOn = false;
    bool limiterOn = false;
    bool ditherOn = false;
    bool lowShelfOn = false;
    bool bandEqOn = false;
    double highPassHz = 0.0;
    std::int32_t highPassSlope = 0;  ///< dB per octave
    double monoBassHz = 0.0;
    double glueUpToDb = 0.0;
    double glueMix = 0.0;            ///< 0..1
    double saturationDriveDb = 0.0;
    double ceilingDbtp = 0.0;
    bool needlesOn = false;
    double needlesDb = 0.0;
    std::int32_t ditherBits = 0;
    bool noiseShaping = false;
};

/** One device row while a summary is built. */
struct ChainRow
{
    std::string_view name;  ///< one of the seven device names
    bool on = false;        ///< the device acted on this master
    std::string detail;     ///< its main setting, used only when on
};

/** The seven rows of a chain as lines, with the count of those that are on. */
struct DeviceSummary
{
    std::int32_t used = 0;           ///< rows that are on, 0..7
    std::int32_t total = 7;          ///< always 7
    std::vector<std::string> lines;  ///< "Name: detail" or "Name: off", in row order
};

/** The dither's setting: the depth in decimal (a negative one with its "-"), "-bit TPDF", and
    ", noise-shaped" when the noise is shaped: "16-bit TPDF, noise-shaped". */
std::string ditherText (std::int32_t bits, bool noiseShaped);

/** The summary of rows: each "name: detail" when on, "name: off" when not. */
DeviceSummary chainSummaryLines (const std::vector<ChainRow>& rows);

/** The summary of a master whose chain did not run: only the limiter (on when `limiterOn`) and
    the dither (on when `ditherOn`, the master record's dither flag) can be on. */
DeviceSummary chainSummary (const ChainFacts& chain, bool ditherOn, bool limiterOn);

/** The summary of a master whose chain ran, from its settings and its share plan: a device asked
    for nothing and given no mix is off, and a planned mix, drive or peak cut replaces the
    settings' own. */
DeviceSummary chainSummaryDetailed (const ChainFacts& chain, const DeviceShares& shares);

/** "used/total", such as "3/7". */
std::string countOfText (const DeviceSummary& summary);

/** "Devices: used/total", then every line of the summary with two spaces in front. */
std::vector<std::string> devicesLine (const DeviceSummary& summary);
} // namespace vantrel::session

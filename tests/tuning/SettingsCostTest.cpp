#include "core/tuning/SettingsCost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace vantrel::session;

namespace
{
constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

RequestVerdict accepted (std::uint64_t cost)
{
    RequestVerdict v;
    v.extraMemory = cost;
    v.work = cost;
    return v;
}

RequestVerdict refused()
{
    RequestVerdict v;
    v.status = requestProjectTooLarge;
    return v;
}
} // namespace

TEST (SettingsCost, EstimatesTheMemoryOfReadingADocument)
{
    // An empty text still costs the four keys the settings reader always looks up.
    EXPECT_EQ (estimateSettingsCost (""), accepted (960));
    EXPECT_EQ (estimateSettingsCost ("x = 1"), accepted (2016));
    // A text the reader would refuse as too long is counted as empty.
    EXPECT_EQ (estimateSettingsCost (std::string (1048577, '#')), accepted (960));
    // A fault is not the scan's to report: what was read before it is the cost.
    EXPECT_EQ (estimateSettingsCost ("x = 1\ny = @"), accepted (3072));
}

TEST (SettingsCost, RefusesAnEstimateBeyond64Bits)
{
    using config::SettingsCostEstimate;
    EXPECT_EQ (settingsCostVerdict (SettingsCostEstimate { saturated, 0 }), refused());
    EXPECT_EQ (settingsCostVerdict (SettingsCostEstimate { 0, saturated }), refused());
    EXPECT_EQ (settingsCostVerdict (SettingsCostEstimate { saturated - 5, 6 }), refused());
    EXPECT_EQ (settingsCostVerdict (SettingsCostEstimate { saturated - 5, 5 }), accepted (saturated));
}

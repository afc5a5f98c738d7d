#include "core/chain/BandSettings.h"

namespace vantrel::session
{
void defaultBandList (std::span<BandSettings, bandCount> bands) noexcept
{
    for (auto& band : bands)
        band = BandSettings {};
}
} // namespace vantrel::session

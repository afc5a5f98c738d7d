#include "brimvale/desk/Desk.h"

namespace tamblet::brimvale
{
// A master carries a whole result and measurement: its copies and moves are compiled once, here,
// rather than in every file that keeps masters in a vector.
Desk::Master::Master() = default;
Desk::Master::~Master() = default;
Desk::Master::Master (const Master&) = default;
Desk::Master::Master (Master&&) noexcept = default;
Desk::Master& Desk::Master::operator= (const Master&) = default;
Desk::Master& Desk::Master::operator= (Master&&) noexcept = default;
} // namespace tamblet::brimvale

#pragma once

#include "core/tuning/Binder.h"

#include <string_view>

namespace vantrel::session::config
{
/** A comfort zone in Hz: the band a frequency should stay in, inside the band past which it warns. */
struct HzComfort
{
    double lowHz = 0.0;
    double highHz = 0.0;
    double warningLowHz = 0.0;
    double warningHighHz = 0.0;
};

/** Reads a required comfort table of warningLowHz, lowHz, highHz and warningHighHz, each within
    bounds, then refuses as OutOfOrder a lowHz below warningLowHz, a highHz not above lowHz and a
    warningHighHz below highHz (each only between values that were read). True when the table
    was there, whatever its keys held. */
bool readHzComfort (Binder& binder, std::string_view key, HzComfort& out, const NumberBounds& bounds);
} // namespace vantrel::session::config

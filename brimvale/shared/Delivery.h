#pragma once

#include <string>

namespace tamblet::brimvale::files
{
/** The format and depth a master file is written in. */
struct Delivery
{
    /** 0 WAV, 1 AIFF, 2 FLAC; any other value is written as WAV. */
    int format = 0;
    /** 16, 24 or 32 bits; 32 is floating point in a WAV and 24-bit integers in AIFF and FLAC, and
        0 asks for floating point in any format (which only WAV can hold). */
    int bits = 24;
};

/** Delivery formats by their number. */
enum DeliveryFormat
{
    wav = 0,
    aiff = 1,
    flac = 2,
};

/** ".aiff" for AIFF, ".flac" for FLAC, ".wav" for WAV and any other value. */
std::string extension (Delivery delivery);
} // namespace tamblet::brimvale::files

#pragma once

#include <array>

namespace tamblet::dorvel
{
/** How the open track's waveform is drawn: a plain record, copied by value. The defaults are a
    first start's: envelope with RMS over the whole wave, coloured by spectrum. */
struct WaveView
{
    /** 0 peaks, 1 envelope, 2 peaks + RMS, 3 envelope + RMS. */
    int method = 3;
    /** 0 whole wave, 1 half, 2..5 the half in dB from a floor. */
    int scale = 0;
    /** 0 by spectrum, 1 one colour. */
    int colour = 0;
    /** The channel layout chosen in the desk's setup panel: 0, 1 or 2. */
    int channels = 0;
    /** Which curves the product screen draws; the shell keeps them and hands them on unchanged. */
    std::array<bool, 4> curveFlags { true, true, true, true };
    /** Two figures the product screen draws with; the shell keeps them and hands them on unchanged. */
    std::array<double, 2> numbers { 0.0, 0.0 };

    /** Every field equal, the two numbers compared as doubles. */
    bool operator== (const WaveView&) const = default;
};
} // namespace tamblet::dorvel

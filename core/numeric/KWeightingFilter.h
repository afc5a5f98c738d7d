#pragma once

namespace tamblet
{
/** The ITU-R BS.1770 K-weighting of up to 16 channels: a high shelf followed by the RLB
    high-pass, with each channel's biquad states. Plain data, shared by the programme meter, the
    core meter and the analysers. */
struct KWeightingFilter
{
    double sampleRate = 0.0;
    int channels = 0;
    double preB0 = 0.0, preB1 = 0.0, preB2 = 0.0, preA1 = 0.0, preA2 = 0.0;
    double hpB0 = 0.0, hpB1 = 0.0, hpB2 = 0.0, hpA1 = 0.0, hpA2 = 0.0;
    double z1[16] {};
    double z2[16] {};
    double w1[16] {};
    double w2[16] {};
};
} // namespace tamblet

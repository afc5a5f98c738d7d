#pragma once

namespace tamblet::dorvel
{
/** One step of a wave trace, from which every waveform view is drawn. */
struct TracePoint
{
    float peak = 0.0f;     ///< largest absolute sample value in the step
    float envelope = 0.0f; ///< largest magnitude of the mean of a ~1/8000 s group of frames
    float rms = 0.0f;      ///< root mean square of the step's samples
    float low = 0.0f;      ///< mean square of the signal low-passed at 250 Hz
    float mid = 0.0f;      ///< mean square of the 2500 Hz low-pass minus the 250 Hz low-pass
    float high = 0.0f;     ///< mean square of the signal minus its 2500 Hz low-pass
};
} // namespace tamblet::dorvel

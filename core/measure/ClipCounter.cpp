#include "core/measure/ClipCounter.h"

#include <cmath>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define VANTREL_CLIP_SSE 1
#endif

namespace vantrel::session
{
namespace
{
// 32767/32768: a 16-bit file's extreme codes both reach it.
constexpr float fullScale = 0.999969482421875f;
} // namespace

void ClipCounter::prepare (int channels)
{
    runs.assign (channels > 0 ? static_cast<size_t> (channels) : 0u, 0);
    clipRuns = 0;
}

void ClipCounter::process (const float* const* channelData, int frames) noexcept
{
    for (size_t c = 0; c < runs.size(); ++c)
    {
        const float* data = channelData[c];
        int run = runs[c];
        int i = 0;
#if VANTREL_CLIP_SSE
        // Four samples all under full scale end any run and count nothing, which is all most
        // music ever holds; only a group with a sample at full scale (or a NaN) is walked one by one.
        const __m128 signBits = _mm_set1_ps (-0.0f);
        const __m128 limit = _mm_set1_ps (fullScale);
        for (; i + 4 <= frames; i += 4)
        {
            const __m128 below = _mm_cmplt_ps (_mm_andnot_ps (signBits, _mm_loadu_ps (data + i)), limit);
            if (_mm_movemask_ps (below) == 0xF)
            {
                run = 0;
                continue;
            }
            for (int k = i; k < i + 4; ++k)
            {
                if (std::fabs (data[k]) < fullScale)
                    run = 0;
                else if (++run == 3)
                    ++clipRuns;
            }
        }
#endif
        for (; i < frames; ++i)
        {
            if (std::fabs (data[i]) < fullScale)
            {
                run = 0;
            }
            else if (++run == 3)
            {
                ++clipRuns;
            }
        }
        runs[c] = run;
    }
}
} // namespace vantrel::session

/*
 * Turns the eleven model output variables into a distortion index, and that index into a
 * difference grade. The first function scales the variables, passes them through three sigmoid
 * nodes and adds up the weighted results; the second applies one more sigmoid to the index. Both
 * share one exponential helper and keep no state.
 */
#include "core/grading/PeaqNetwork.h"

#include "core/numeric/PortableMath.h"

namespace vantrel::session
{
namespace
{
constexpr double log2E = 1.4426950408889634;

// The standard's scaling ranges (amin, amax) of the basic version's variables.
constexpr double movMinimum[movCount] = { 393.916656, 361.965332, -24.045116, 1.110661, -0.206623, 0.074318,
                                          1.113683, 0.950345, 0.029985, 0.000101, 0.0 };
// Each maximum lies above its minimum, so the scaling never divides by zero.
constexpr double movMaximum[movCount] = { 921.0, 881.131226, 16.212030, 107.137772, 2.886017, 13.933351,
                                          63.257874, 1145.018555, 14.819740, 1.0, 1.0 };

// Input weights per variable and hidden node, the hidden nodes' biases, the output weights and
// the output bias, unchanged from the standard.
constexpr double inputWeight[movCount][3] = {
    { -0.502657, 0.436333, 1.219602 },
    { 4.307481, 3.246017, 1.123743 },
    { 4.984241, -2.211189, -0.192096 },
    { 0.051056, -1.762424, 4.331315 },
    { 2.321580, 1.789971, -0.754560 },
    { -5.303901, -3.452257, -10.814982 },
    { 2.730991, -6.111805, 1.519223 },
    { 0.624950, -1.331523, -5.955151 },
    { 3.102889, 0.871260, -5.922878 },
    { -1.051468, -0.939882, -0.142913 },
    { -1.804679, -0.503610, -0.620456 }
};
constexpr double hiddenBias[3] = { -2.518254, 0.654841, -2.207228 };
constexpr double outputWeight[3] = { -3.817048, 4.107138, 4.629582 };
constexpr double outputBias = -0.307594;

double expNegative (double x) noexcept
{
    // Uses e^(−x) = 2^(−x · log2 e), so the portable base-2 exponential is enough.
    return portableExp2 (-x * log2E);
}
} // namespace

double peaqNetwork (const double (&movs)[movCount]) noexcept
{
    double scaled[movCount];
    // Maps the minimum to 0 and the maximum to 1 without clamping, so a variable outside its range
    // scales below 0 or above 1.
    for (int i = 0; i < movCount; ++i)
        scaled[i] = (movs[i] - movMinimum[i]) / (movMaximum[i] - movMinimum[i]);

    double index = outputBias;
    for (int j = 0; j < 3; ++j)
    {
        double sum = hiddenBias[j];
        for (int i = 0; i < movCount; ++i)
            sum += inputWeight[i][j] * scaled[i];
        // Each node yields 0 to 1, so finite inputs keep the index between about −4.12 (bias plus
        // the negative weight) and 8.43 (bias plus the two positive ones).
        index += outputWeight[j] * (1.0 / (1.0 + expNegative (sum)));
    }
    return index;
}

double objectiveDifferenceGrade (double distortionIndex) noexcept
{
    // Over the network's index range this runs from about −3.91 to just under 0.22.
    return -3.98 + 4.2 / (1.0 + expNegative (distortionIndex));
}
} // namespace vantrel::session

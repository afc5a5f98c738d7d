#pragma once

namespace tamblet::dorvel
{
/** What a deck hands its service voice when a file is loaded. */
struct VoiceSettings
{
    /** The chosen service's normalisation gain; 0 without a service. */
    double gainDb = 0.0;
    /** Whether the service raises quiet tracks with a limiter. */
    bool limiting = false;
    /** Whether the service's sound is heard rather than the plain file. */
    bool on = false;
};
} // namespace tamblet::dorvel

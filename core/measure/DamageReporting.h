#pragma once

#include <cstdint>

namespace tamblet
{
/** Told by this build's own format readers besides JUCE's reader interface: whether the audio
    they delivered is all that the file meant to hold. A reader whose stream ends before its
    length also cuts its lengthInSamples to the frames it delivered, so that nothing past the end
    is taken for silence. */
class DamageReporting
{
public:
    virtual ~DamageReporting() = default;

    /** True once reading met a decode error, or a stream that ended before its declared length. */
    virtual bool damaged() const noexcept = 0;

    /** The frames the file's header promised, which a damaged file may not hold; -1 when the
        header left its length open. */
    virtual std::int64_t promisedFrames() const noexcept { return -1; }
};
} // namespace tamblet

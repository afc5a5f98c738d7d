#pragma once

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
};
} // namespace tamblet

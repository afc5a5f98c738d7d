#pragma once

namespace tamblet
{
/** Told by this build's own readers of uncompressed files besides JUCE's reader interface: how
    the file keeps its samples. Every reader of ours hands out floats, so JUCE's
    usesFloatingPointData says nothing of the file itself. */
class SampleKindReporting
{
public:
    virtual ~SampleKindReporting() = default;

    /** True when the file keeps its samples as IEEE floating-point numbers. */
    virtual bool floatingSamples() const noexcept = 0;
};
} // namespace tamblet

#pragma once

#include <juce_core/juce_core.h>

namespace tamblet::brimvale::files
{
/** An output stream over an open file descriptor that it does not own: writes go straight to the
    descriptor at the stream's position, so a file opened once (exclusively, never through a link)
    is written, rewound and rewritten without being opened again by its name. A failed write or
    seek is kept and reported by `failed`, with the system's error number. */
class DescriptorStream final : public juce::OutputStream
{
public:
    explicit DescriptorStream (int descriptor) noexcept;

    void flush() override;
    bool setPosition (juce::int64 position) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t bytes) override;

    /** True once any write or seek failed; `error` is its errno. */
    bool failed() const noexcept { return error != 0; }
    int error = 0;

private:
    int descriptor;
    juce::int64 position = 0;
};
} // namespace tamblet::brimvale::files

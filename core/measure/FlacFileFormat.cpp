/*
 * Decodes FLAC through libFLAC's callback interface into a JUCE reader that delivers floats.
 * readSamples asks the decoder for one frame at a time; within that call the decoder fetches bytes
 * through the read callback, reports trouble to noteError and hands samples to take, which
 * converts them into the reservoir that readSamples copies from. Errors arrive ahead of the frame
 * they concern, so noteError leaves flags and take acts on them. A stream that ends early shortens
 * lengthInSamples, which callers must therefore read again after each read.
 */
#include "core/measure/FlacFileFormat.h"

#include "core/measure/DamageReporting.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace tamblet
{
namespace
{
const char* const flacFormatName = "FLAC file";

// FileSource finds the DamageReporting side by a dynamic_cast on the reader, so that base has to
// stay public.
class FlacReader final : public juce::AudioFormatReader, public DamageReporting
{
public:
    explicit FlacReader (juce::InputStream* in) : juce::AudioFormatReader (in, flacFormatName)
    {
        // Tells JUCE that the int pointers given to readSamples really point to floats, which is
        // why that method casts them.
        usesFloatingPointData = true;
        decoder = FLAC__stream_decoder_new();
        // Passing this as client data is what lets the static callbacks find the reader. haveInfo
        // is tested last, because the metadata can end without a usable STREAMINFO; each early
        // return leaves open false.
        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback, lengthCallback, eofCallback,
                                                 writeCallback, metadataCallback, errorCallback, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK
            || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! haveInfo)
            return;

        if (lengthInSamples == 0)
        {
            // STREAMINFO may leave the length unknown (a stream written without seeking back):
            // it is then the frames that decode.
            counting = true;
            FLAC__stream_decoder_process_until_end_of_stream (decoder);
            counting = false;
            // The flags of the counting pass would otherwise hit the first frame of the real one.
            // Damage found while counting stays in broken.
            lostSync = dropFrame = false;
            const auto length = counted;
            if (! FLAC__stream_decoder_reset (decoder) || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
                return;
            // Set only now, because the second metadata pass runs useInfo again and puts the
            // length back to 0.
            lengthInSamples = length;
        }
        // Sized once, after the channel count is known, so that reading needs no allocation.
        // Channel c starts at c times the largest block size, however short the current block is.
        reservoir.assign (static_cast<std::size_t> (numChannels) * FLAC__MAX_BLOCK_SIZE, 0.0f);
        open = true;
    }

    ~FlacReader() override
    {
        // This runs before the JUCE base class deletes the input stream, so the decoder never
        // outlives the stream it reads.
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool isOpen() const noexcept { return open; }

    bool damaged() const noexcept override { return broken; }

    std::int64_t promisedFrames() const noexcept override { return promised; }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (dest, numDest, offset, start, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;
        if (start != position)
        {
            // The buffer must be emptied before the seek, not after it: a successful seek already
            // calls take with the block that begins at the target, and those frames are the next
            // to deliver. Clearing ended lets a finished stream be read again from an earlier
            // frame.
            buffered = taken = 0;
            ended = false;
            if (! FLAC__stream_decoder_seek_absolute (decoder, static_cast<FLAC__uint64> (start)))
            {
                // libFLAC decodes again only after a flush once a seek has failed.
                if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
                    FLAC__stream_decoder_flush (decoder);
                return false;
            }
            position = start;
        }

        const int channels = std::min (numDest, static_cast<int> (numChannels));
        while (numSamples > 0)
        {
            // Buffered frames go out before ended is looked at, so the last block is not lost. A
            // read of 5000 frames from blocks of 4096 copies 4096, decodes the next block and
            // copies 904, leaving taken at 904 for the next call.
            if (taken < buffered)
            {
                const int n = std::min (numSamples, buffered - taken);
                for (int c = 0; c < channels; ++c)
                    if (dest[c] != nullptr)
                        std::memcpy (reinterpret_cast<float*> (dest[c]) + offset,
                                     reservoir.data() + static_cast<std::size_t> (c) * FLAC__MAX_BLOCK_SIZE + taken,
                                     static_cast<std::size_t> (n) * sizeof (float));
                taken += n;
                offset += n;
                numSamples -= n;
                position += n;
                continue;
            }
            if (ended)
                break;
            // Emptied before decoding, because a call may yield no block, as at the end of the
            // stream or for a dropped frame; the loop then must not deliver the old one again.
            buffered = taken = 0;
            if (! FLAC__stream_decoder_process_single (decoder))
                return false; // a read, memory or callback failure libFLAC cannot go on from
            ended = FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
        }

        if (numSamples > 0)
        {
            // The stream ended before the length STREAMINFO declared: the rest is not audio.
            broken = true;
            // If 10000 frames were declared but 9000 decode, a read of 400 at 8800 copies 200,
            // fills 200 with silence and sets the length to 9000. FileSource::read then returns
            // 9000 - 8800 = 200.
            lengthInSamples = position;
            for (int c = 0; c < numDest; ++c)
                if (dest[c] != nullptr)
                    std::fill_n (reinterpret_cast<float*> (dest[c]) + offset, numSamples, 0.0f);
        }
        return true;
    }

private:
    // Takes one decoded block from libFLAC. Each path returns CONTINUE, so damage is recorded but
    // does not stop the decoding.
    FLAC__StreamDecoderWriteStatus take (const FLAC__Frame& frame, const FLAC__int32* const buffer[])
    {
        if (dropFrame)
        {
            // libFLAC sends a frame that failed its CRC as silence of its length: it holds no audio.
            dropFrame = false;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        if (lostSync)
        {
            // Bytes that were no frame lay between two frames: audio was lost there. The same at
            // the end of the stream is a trailing tag.
            broken = true;
            lostSync = false;
        }
        const int frames = static_cast<int> (frame.header.blocksize);
        // This test has to come before the one on the reservoir, which is still empty during the
        // counting pass and would mark each frame as damage.
        if (counting)
        {
            counted += frames;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        // A larger block would run over into the next channel's part of the reservoir.
        if (frames > static_cast<int> (FLAC__MAX_BLOCK_SIZE) || reservoir.empty())
        {
            broken = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        // A frame with another channel count is still delivered: missing channels become silent
        // and surplus ones are left out.
        const int frameChannels = static_cast<int> (frame.header.channels);
        if (frameChannels != static_cast<int> (numChannels))
            broken = true;
        // Maps full scale to -1: at 16 bits the factor is 1/32768, so -32768 becomes -1.0 and
        // 16384 becomes 0.5. The depth comes from the frame itself, and values of up to 24 bits
        // fit a float exactly.
        const double scale = std::ldexp (1.0, 1 - static_cast<int> (frame.header.bits_per_sample));
        for (int c = 0; c < static_cast<int> (numChannels); ++c)
        {
            float* out = reservoir.data() + static_cast<std::size_t> (c) * FLAC__MAX_BLOCK_SIZE;
            if (c < frameChannels)
                for (int i = 0; i < frames; ++i)
                    out[i] = static_cast<float> (buffer[c][i] * scale);
            else
                std::fill_n (out, frames, 0.0f);
        }
        buffered = frames;
        taken = 0;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // A rate or channel count of zero leaves haveInfo false, which makes the constructor give up.
    // A total of 0 means unknown, so promised becomes -1 while lengthInSamples stays 0 and starts
    // the count.
    void useInfo (const FLAC__StreamMetadata_StreamInfo& info)
    {
        if (info.sample_rate == 0 || info.channels == 0)
            return;
        haveInfo = true;
        sampleRate = info.sample_rate;
        numChannels = info.channels;
        bitsPerSample = info.bits_per_sample;
        lengthInSamples = static_cast<juce::int64> (info.total_samples);
        promised = info.total_samples > 0 ? lengthInSamples : -1;
    }

    void noteError (FLAC__StreamDecoderErrorStatus status)
    {
        // Lost sync alone is not yet damage; take decides when another frame follows.
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC)
            lostSync = true;
        else if (status != FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA) // metadata holds no audio
            broken = true;
        // A CRC mismatch has also set broken above, so the frame is both reported and dropped.
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
            dropFrame = true;
    }

    static FlacReader& self (void* data) { return *static_cast<FlacReader*> (data); }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        // JUCE streams take an int count, so a larger request is cut; libFLAC accepts fewer bytes
        // than it asked for.
        const int wanted = static_cast<int> (std::min<size_t> (*bytes, INT_MAX));
        const int got = wanted > 0 ? self (data).input->read (buffer, wanted) : 0;
        if (got < 0)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        *bytes = static_cast<size_t> (got);
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        // The range test comes first, because an offset above LLONG_MAX would turn negative in the
        // cast.
        return offset <= static_cast<FLAC__uint64> (LLONG_MAX) && self (data).input->setPosition (static_cast<juce::int64> (offset))
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        const auto at = self (data).input->getPosition();
        if (at < 0)
            return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
        *offset = static_cast<FLAC__uint64> (at);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        const auto total = self (data).input->getTotalLength();
        // A negative total means the stream does not know its length, which is not an error for
        // libFLAC.
        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
        *length = static_cast<FLAC__uint64> (total);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* data)
    {
        return self (data).input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* data)
    {
        return self (data).take (*frame, buffer);
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            self (data).useInfo (metadata->data.stream_info);
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        self (data).noteError (status);
    }

    FLAC__StreamDecoder* decoder = nullptr;
    std::vector<float> reservoir; // planar, one largest block per channel
    int buffered = 0;             // frames of the last decoded block
    int taken = 0;                // of them, frames already delivered
    juce::int64 position = 0;     // the next frame to deliver
    juce::int64 counted = 0;
    juce::int64 promised = -1;    // STREAMINFO's length; -1 when it gives none
    bool haveInfo = false, open = false, counting = false, ended = false;
    // broken is never cleared, not even by a seek; the other two last until take acts on them or
    // the counting pass ends.
    bool broken = false, lostSync = false, dropFrame = false;
};
} // namespace

FlacFileFormat::FlacFileFormat() : ReadingFormat (flacFormatName, ".flac", {}, { 16, 24 }, true) {}

juce::AudioFormatReader* FlacFileFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;
    // A JUCE reader deletes its input stream along with itself, so the caller's wish for a failed
    // opening has to be passed on with the reader.
    return openedOrNull (std::make_unique<FlacReader> (sourceStream), deleteStreamIfOpeningFails);
}
} // namespace tamblet

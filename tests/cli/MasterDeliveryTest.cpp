/*
 * Checks how a master becomes a file: which format and depth it is delivered in, how that is
 * worded, whether the write adds dither, and how the report then records it. The helpers build
 * small masters and options by hand, so most cases are plain tables of input and expected result.
 * One test runs the whole path in order: choose the delivery, ask whether it will dither, write
 * the file, then correct the devices note with the depth that was written.
 */
#include "cli/MasterDelivery.h"

#include "brimvale/shared/MasterFiles.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace tamblet;
using brimvale::files::Delivery;

namespace
{
brimvale::MasterResult masterAt (std::uint32_t bitDepth)
{
    brimvale::MasterResult master;
    master.bitDepth = bitDepth;
    return master;
}

cli::MasterOptions optionsFor (int format, int bits)
{
    cli::MasterOptions options;
    options.format = format;
    options.bits = bits;
    return options;
}

/** A master whose devices note shows four of seven devices, the dither off. */
brimvale::MasterResult withDevices (std::vector<std::vector<float>> channels, bool ditherOff = true)
{
    brimvale::MasterResult master;
    master.channels = std::move (channels);
    master.sampleRate = 48000.0;
    master.devicesUsed = 4;
    master.devicesOffered = 7;
    // This note comes first and has its own "Dither: off", so an update that searched every note
    // for that text would be caught. The tests reach the devices note as readings[1], so the order
    // matters.
    master.readings.push_back ({ "Target", "Dense", "Dither: off", 1 });
    // The value repeats devicesUsed and devicesOffered as text, and the two must agree. Dither has
    // to stay the last line of the detail, because a test takes everything after the final newline
    // as the dither line.
    master.readings.push_back ({ "Devices", "4/7",
                                 std::string ("HPF: 30 Hz, 12 dB/oct\nEQ: on\nMono bass: off\nGlue: up to 3.0 dB, mix 80 %\n"
                                              "Saturation: off\nLimiter: ceiling \u22121.0 dBTP\nDither: ")
                                     + (ditherOff ? "off" : "16-bit TPDF"),
                                 3 });
    return master;
}
} // namespace

TEST (MasterDelivery, TheDepthComesFromTheOptionsTheMasterOr24AndTheFormatsLimits)
{
    const struct
    {
        const char* name;
        int format, bits;
        // The master's own depth, used when bits is 0; when both are 0 the delivery falls back to
        // 24. A 32-bit master stays at 32 in WAV but comes down to 24 in AIFF and FLAC.
        std::uint32_t own;
        Delivery expected;
    } cases[] = {
        { "a CD master as FLAC with no bits", 2, 0, 16, { 2, 16 } },
        { "a 32-bit master as AIFF", 1, 0, 32, { 1, 24 } },
        { "a 32-bit master as FLAC", 2, 0, 32, { 2, 24 } },
        { "a 32-bit master as WAV", 0, 0, 32, { 0, 32 } },
        { "FLAC asked at 24", 2, 24, 16, { 2, 24 } },
        { "FLAC asked at 32", 2, 32, 16, { 2, 24 } },
        { "AIFF asked at 16", 1, 16, 24, { 1, 16 } },
        { "no depth anywhere", 0, 0, 0, { 0, 24 } },
        { "WAV asked at 32 over a 16-bit master", 0, 32, 16, { 0, 32 } },
    };
    for (const auto& c : cases)
    {
        const Delivery d = cli::deliveryFor (optionsFor (c.format, c.bits), masterAt (c.own));
        EXPECT_EQ (d.format, c.expected.format) << c.name;
        EXPECT_EQ (d.bits, c.expected.bits) << c.name;
    }
}

TEST (MasterDelivery, FormatWords)
{
    EXPECT_EQ (cli::formatLabel ({ 0, 24 }), "WAV 24-bit");
    EXPECT_EQ (cli::formatLabel ({ 0, 32 }), "WAV 32-bit float");
    EXPECT_EQ (cli::formatLabel ({ 1, 16 }), "AIFF 16-bit");
    EXPECT_EQ (cli::formatLabel ({ 2, 24 }), "FLAC 24-bit");
    // A format number outside 0 to 2 is worded as WAV.
    EXPECT_EQ (cli::formatLabel ({ 9, 16 }), "WAV 16-bit");
    EXPECT_EQ (cli::writtenFormatText ({ 0, 24 }, 48000.0), "WAV 24-bit, 48000 Hz");
    // Ties to even.
    EXPECT_EQ (cli::writtenFormatText ({ 2, 16 }, 44100.5), "FLAC 16-bit, 44100 Hz");
    EXPECT_EQ (cli::writtenFormatText ({ 2, 16 }, 44101.5), "FLAC 16-bit, 44102 Hz");
}

TEST (MasterDelivery, DitherOnlyWhereIntegerSamplesAreOffTheGrid)
{
    // Whole steps of the 16-bit grid: 0.5 is 16384, -1.0 is -32768 and the last is 3. Each is also
    // a whole step at 24 bits, where 3 becomes 768.
    const std::vector<std::vector<float>> exact { { 0.5f, -1.0f, 3.0f / 32768.0f } };
    // 0.3f falls between steps at both depths: about 9830.4 at 16 bits and 2516582.5 at 24.
    const std::vector<std::vector<float>> off { { 0.5f, 0.3f } };
    const struct
    {
        const char* name;
        const std::vector<std::vector<float>>& channels;
        Delivery delivery;
        bool dither;
    } cases[] = {
        { "exact at 16", exact, { 0, 16 }, false },
        { "exact at 24", exact, { 1, 24 }, false },
        { "off the grid at 16", off, { 0, 16 }, true },
        { "off the grid at 24", off, { 2, 24 }, true },
        { "float WAV", off, { 0, 32 }, false },
        { "32 in AIFF is 24-bit integers", off, { 1, 32 }, true },
        { "no depth", off, { 0, 0 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cli::willDither (c.channels, c.delivery), c.dither) << c.name;
}

TEST (MasterDelivery, ADitheredWriteCountsTheDitherAmongTheDevices)
{
    brimvale::MasterResult master = withDevices (testsignals::sine (48000.0, 2, 0.2, 1000.0, -20.0));
    testsignals::TempFolder folder;
    const Delivery delivery = cli::deliveryFor (optionsFor (0, 24), master);
    ASSERT_TRUE (cli::willDither (master.channels, delivery));
    ASSERT_EQ (brimvale::files::write (juce::File (folder.file ("m.wav")), master.channels, master.sampleRate, delivery), "");
    cli::noteDitherAsWritten (master, delivery.bits);

    const vantrel::session::HelpNote& devices = master.readings[1];
    EXPECT_EQ (devices.value, "5/7");
    EXPECT_EQ (master.devicesUsed, 5);
    // The depth named here is the one passed in, 24, and the text after the last newline is the
    // replaced line.
    EXPECT_EQ (devices.detail.substr (devices.detail.rfind ('\n') + 1), "Dither: 24-bit TPDF, as the file is written");
    EXPECT_EQ (devices.detail.substr (0, devices.detail.find ('\n')), "HPF: 30 Hz, 12 dB/oct");
    // Only the devices note is read.
    EXPECT_EQ (master.readings[0].detail, "Dither: off");
}

TEST (MasterDelivery, AMasterExactAtItsDepthKeepsItsDitherOff)
{
    brimvale::MasterResult master = withDevices ({ { 0.25f, -0.5f, 1.0f / 32768.0f } });
    const Delivery delivery = cli::deliveryFor (optionsFor (2, 16), master);
    EXPECT_FALSE (cli::willDither (master.channels, delivery));
    EXPECT_EQ (master.readings[1].value, "4/7");
    EXPECT_NE (master.readings[1].detail.find ("Dither: off"), std::string::npos);
}

TEST (MasterDelivery, WithoutADitherOffLineNothingChanges)
{
    for (bool hasDevices : { true, false })
    {
        // The dither is already on in this devices note, so there is no off line to replace. In
        // the second pass the note is removed, and the target note's "Dither: off" must still be
        // left alone.
        brimvale::MasterResult master = withDevices ({ { 0.3f } }, false);
        if (! hasDevices)
            master.readings.erase (master.readings.begin() + 1);
        const auto before = master.readings;
        cli::noteDitherAsWritten (master, 16);
        EXPECT_EQ (master.devicesUsed, 4);
        // Stops the test on a size mismatch, since the loop below indexes both lists by the old
        // size.
        ASSERT_EQ (master.readings.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_EQ (master.readings[i].value, before[i].value);
            EXPECT_EQ (master.readings[i].detail, before[i].detail);
        }
    }
}

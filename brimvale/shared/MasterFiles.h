#pragma once

#include "brimvale/shared/Delivery.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::brimvale::files
{
// Reading a whole audio file and writing a master file. Free functions without shared state: they
// may run on any thread, several writes at once on different files.

/** The delivery a made master is kept in, in its project: a 32-bit float WAV, re-encoded only
    when it is downloaded. */
inline constexpr Delivery keptMasterDelivery { wav, 32 };

/** What `read` gives. */
struct Samples
{
    /** One vector per channel, all of the file's length; full scale ±1. */
    std::vector<std::vector<float>> channels;
    /** Hz. */
    double sampleRate = 0.0;
    /** The source's bits per sample. */
    int bits = 0;
    /** Empty, or why no channels could be read. */
    std::string error;
};

/** Reads a file whole through the project's source factory. A file it cannot open or decode
    gives no channels and "failCannotRead" with the file's name. */
Samples read (const juce::File& file);

/** Writes float channels as a WAV, AIFF or FLAC file at the delivery's depth and returns an empty
    text, or the failure text: "failNoSamples" for no channels (and no file is made),
    "failCannotWrite" with the full path when the file or its writer cannot be made, and
    "failDiskRefused" with the file's name when a block is refused, each followed by ": " and the
    system's reason when it gave one. A file at the path is replaced by a new file made
    exclusively, so a link at the path is never followed; a write that fails after making its file
    removes it. Integer files are dithered (TPDF from a fixed seed) unless the samples already lie
    on the depth's grid. */
std::string write (const juce::File& target, const std::vector<std::vector<float>>& channels, double sampleRate,
                   Delivery delivery);

/** Writes channels as `write` does into a new file of `folder` named `stem` and the delivery's
    extension, and returns an empty text with `written` set to the file, or the failure text (with
    the file it was meant to be named) and no file. The samples go first into a hidden file the
    call makes there itself (".song (Dense).wav.x3J9qZ.part", exclusively, so never through a
    link), flushed to the disk; the file then takes the first free name of stem + extension,
    stem + " 2" + extension and so on, in one step that never replaces a file or follows a link,
    also when another run takes names in the same folder at the same time. `made`, when given, is
    told the hidden file as soon as it exists, before any sample is written. */
std::string writeNew (const juce::File& folder, const std::string& stem, const std::vector<std::vector<float>>& channels,
                      double sampleRate, Delivery delivery, juce::File& written,
                      const std::function<void (const juce::File&)>& made = {});

/** Why no new file can be made in `folder`, in the system's words, or empty when one can: a
    hidden file is made there and removed. */
std::string folderRefusal (const juce::File& folder);

/** Why `folder` cannot hold a file named `name` (a name longer than its file system takes), in
    the system's words, or empty; nothing is made. */
std::string nameRefusal (const juce::File& folder, const std::string& name);

/** Reads the source with `read` and writes it as `write` does at its own rate, except that the
    samples go first into a hidden file beside the target (".name.x3J9qZ.part"), flushed to the
    disk, which then takes the target's place in one step (replacing a link there, never following
    it): a write that fails leaves the file that was at the target as it was and no hidden file
    behind. A read that gives no channels returns the read's error and touches nothing. */
std::string writeMaster (const juce::File& source, const juce::File& target, Delivery delivery);

/** The text of a master-text key with "{0}" filled by the argument. */
std::string failText (std::string_view key, std::string_view argument);
} // namespace tamblet::brimvale::files

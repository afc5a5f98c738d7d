/*
 * Draws the loudness picture of one audio file from command-line words. The arguments are parsed
 * in full before any audio is measured, so a wrong one costs no work and ends with 2. The
 * measurement comes next, and only when it succeeds is the out file replaced, through a callback
 * that draws into the stream it is handed. Sizes, scale and service keys are checked against the
 * same constants and service list that the help and the error texts print.
 */
#include "cli/PictureCommand.h"

#include "cli/LineEscape.h"
#include "core/measure/Measurer.h"
#include "dorvel/picture/LoudnessPicture.h"
#include "dorvel/picture/PictureWriter.h"

#include <juce_core/juce_core.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace tamblet::cli
{
namespace
{
constexpr std::int32_t minWidth = 640;
constexpr std::int32_t minHeight = 300;
constexpr std::int32_t maxWidth = 8000;
constexpr std::int32_t maxHeight = 8000;
// The help prints these two, but parsing starts from the initial values in PictureOptions, so a
// change here must be made there as well.
constexpr std::int32_t defaultWidth = 1600;
constexpr std::int32_t defaultHeight = 640;
constexpr int maxScale = 4;

std::string sizeText (std::int32_t width, std::int32_t height)
{
    return std::to_string (width) + "x" + std::to_string (height);
}

/** A base-10 integer that spans the whole text, or nothing. */
std::optional<std::int32_t> readWhole (std::string_view text)
{
    std::int32_t value = 0;
    // from_chars skips no blanks, takes no plus sign and reports a number too big for 32 bits as
    // an error, so "+640" and "99999999999" both give nothing.
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool readSize (const std::string& value, PictureOptions& options)
{
    // "1600x640" is cut at index 4 into "1600" and "640". In "1600x640x2" the second x stays in
    // the height part, which then fails to read.
    const auto cut = value.find_first_of ("xX");
    if (cut == std::string::npos)
        return false;
    const auto width = readWhole (std::string_view (value).substr (0, cut));
    const auto height = readWhole (std::string_view (value).substr (cut + 1));
    if (! width || ! height || *width < minWidth || *width > maxWidth || *height < minHeight || *height > maxHeight)
        return false;
    // Both sides are stored only after both have passed, so a refused size leaves the options as
    // they were.
    options.width = *width;
    options.height = *height;
    return true;
}

bool readScale (const std::string& value, PictureOptions& options)
{
    double scale = 0.0;
    const auto [end, error] = std::from_chars (value.data(), value.data() + value.size(), scale, std::chars_format::general);
    // from_chars can read "nan" as a number. The range test is negated as a whole so that NaN,
    // which fails both comparisons, is refused; "scale < 1 || scale > maxScale" would let it
    // through.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || ! (scale >= 1.0 && scale <= maxScale))
        return false;
    options.scale = static_cast<float> (scale);
    return true;
}

// A relative path is taken from the working directory and an absolute one stands as typed. The
// parser and run both resolve the path here, so the extension that was checked is that of the file
// written.
juce::File resolveOut (const std::string& out)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (out.c_str()));
}
} // namespace

std::string joinServiceKeys (const std::vector<StreamingService>& services)
{
    std::string joined;
    for (const auto& service : services)
        joined += (joined.empty() ? "" : ", ") + service.key;
    return joined;
}

// The pointer leads into the caller's vector and is valid only while that vector is neither
// changed nor destroyed.
const StreamingService* findService (const std::vector<StreamingService>& services, const std::string& key)
{
    for (const auto& service : services)
        if (service.key == key)
            return &service;
    return nullptr;
}

PictureCommand::PictureCommand (SourceFactory& f, const std::vector<StreamingService>& s, FileSinkOpener open)
    : factory (f), services (s), openSink (std::move (open))
{
}

std::string PictureCommand::name() const
{
    return "picture";
}

std::string PictureCommand::summary() const
{
    return "Draw a file's loudness as a PNG or SVG picture.";
}

// The limits and service keys follow the values the parser uses, but the defaults "1" and
// "spotify" are typed out in the text and must be kept in step with PictureOptions.
HelpPage PictureCommand::help() const
{
    HelpPage page;
    page.usage = { "[--size WxH] [--scale N] [--target SERVICE|none] <file> <out.png|out.svg>" };
    page.options = {
        { "--size", "WxH",
          "The picture's width and height in points, from " + sizeText (minWidth, minHeight) + " to "
              + sizeText (maxWidth, maxHeight) + ". Default: " + sizeText (defaultWidth, defaultHeight) },
        { "--scale", "N",
          "Pixels a point, from 1 to " + std::to_string (maxScale) + "; 2 is sharp on a Retina screen. A PNG only. Default: 1." },
        { "--target", "SERVICE|none",
          "The streaming service whose target and verdict the picture shows: " + joinServiceKeys (services)
              + ". none: no service. Default: spotify." },
    };
    page.notes = { "The picture shows the file's name and readings, what the service does with it, and the waveform "
                   "with its peaks and the short-term and momentary loudness curves. The out file's extension, .png "
                   "or .svg, picks the format." };
    page.examples = { "picture song.wav song.png",
                      "picture --size 2400x960 --scale 2 --target appleMusic song.wav song.png",
                      "picture --target none song.wav song.svg" };
    page.output = "Writes the picture to the out file, and replaces a file already there. Prints the picture's full "
                  "path to stdout. Errors go to stderr.";
    page.exitOne = "the file could not be read, or the picture could not be written";
    return page;
}

// Goes through the words once and returns at the first wrong one. Options and file names may come
// in any order, and an option given twice keeps its last value.
PictureOptions PictureCommand::parseOptions (const std::vector<std::string>& arguments, std::ostream& err) const
{
    PictureOptions options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        std::string word = arguments[i];
        std::optional<std::string> value;
        if (word.starts_with ("--"))
            if (const auto equals = word.find ('='); equals != std::string::npos)
            {
                // "--size=800x400" becomes the word "--size" and the value "800x400". "--size="
                // yields an empty value, which counts as given, so the next word is not taken in
                // its place.
                value = word.substr (equals + 1);
                word.resize (equals);
            }

        if (word == "--size" || word == "--scale" || word == "--target")
        {
            if (! value)
            {
                if (i + 1 >= arguments.size())
                {
                    err << word << " needs a value\n";
                    return options;
                }
                // The next word is taken whatever it looks like: in "--size --scale 2" the size is
                // "--scale", which is then refused. Advancing i keeps the loop from reading the
                // value again as a file name.
                value = arguments[++i];
            }
            if (word == "--size" && ! readSize (*value, options))
            {
                err << "--size " << *value << ": give WIDTHxHEIGHT in points, from " << sizeText (minWidth, minHeight)
                    << " to " << sizeText (maxWidth, maxHeight) << '\n';
                return options;
            }
            if (word == "--scale" && ! readScale (*value, options))
            {
                err << "--scale " << *value << ": pixels a point, from 1 to " << maxScale << '\n';
                return options;
            }
            if (word == "--target")
            {
                // "none" is allowed before the lookup because it is no service's key but the
                // request for a picture without one.
                if (*value != "none" && findService (services, *value) == nullptr)
                {
                    err << "--target " << *value << ": none or one of " << joinServiceKeys (services) << '\n';
                    return options;
                }
                options.target = *value;
            }
        }
        else if (arguments[i] == endOfOptions)
        {
            // Everything after the marker is a file name, which lets a name that begins with a
            // dash be given.
            positional.insert (positional.end(), arguments.begin() + static_cast<std::ptrdiff_t> (i + 1), arguments.end());
            break;
        }
        else if (arguments[i].size() >= 2 && arguments[i][0] == '-')
        {
            // An unknown "--foo=3" is reported as "--foo", its value already split off. A lone "-"
            // is too short to land here and counts as a file name.
            err << "unknown option " << word << '\n';
            return options;
        }
        else
            positional.push_back (arguments[i]);
    }

    if (positional.size() != 2)
    {
        err << "give the audio file and the picture to write\n";
        return options;
    }
    options.file = positional[0];
    options.out = positional[1];
    // This writer is made only to learn whether the name has one and is dropped at once. The scale
    // plays no part in that, so 1.0 will do.
    if (dorvel::makePictureWriter (resolveOut (options.out), 1.0f) == nullptr)
    {
        err << escapeForLine (options.out) << ": a picture is .png or .svg\n";
        return options;
    }
    // Set last, so that every early return above leaves it false.
    options.ok = true;
    return options;
}

int PictureCommand::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const auto options = parseOptions (arguments, err);
    if (! options.ok)
        return 2;

    Measurer measurer (factory, services);
    const auto outcome = measurer.measure (options.file, nullptr, WaveTrace::drawn);
    // The out file has not been touched at this point, so a failed measurement leaves an older
    // picture in place.
    if (! outcome.measured.has_value())
    {
        err << escapeForLine (options.file) << ": " << outcome.error << '\n';
        return 1;
    }

    const auto outFile = resolveOut (options.out);
    // Null means no service. A typed key was already looked up by the parser, so apart from "none"
    // only the default can be missing from the list.
    const auto* service = options.target == "none" ? nullptr : findService (services, options.target);
    const dorvel::LoudnessPicture picture (*outcome.measured, service, "Pellory Brimvale");
    auto writer = dorvel::makePictureWriter (outFile, options.scale);

    // Lives outside the callback so that the writer's own outcome is still at hand when the error
    // is worded.
    dorvel::PictureOutcome drawn;
    const auto problem = replaceFile (
        outFile,
        [&] (juce::OutputStream& stream)
        {
            // The result goes back to replaceFile as a bool, so it learns when the drawing failed.
            // A missing writer becomes a failed outcome instead of a null call.
            drawn = writer != nullptr ? writer->write (picture, options.width, options.height, stream)
                                      : dorvel::PictureOutcome::failed (dorvel::PictureFailure::notWritten);
            return static_cast<bool> (drawn);
        },
        openSink);
    if (! problem)
    {
        out << escapeForLine (outFile.getFullPathName().toStdString()) << '\n';
        return 0;
    }
    err << escapeForLine (options.out) << ": ";
    // Only a picture that is too large is explained in the writer's words; other failures give the
    // reason from replaceFile, or none when that is empty.
    if (drawn.failure == dorvel::PictureFailure::tooLarge)
        err << dorvel::describe (drawn) << '\n';
    else
        err << "cannot write it" << (problem->empty() ? "" : ": " + *problem) << '\n';
    return 1;
}
} // namespace tamblet::cli

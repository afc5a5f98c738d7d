#pragma once

#include "cli/Command.h"
#include "cli/FileSink.h"
#include "core/measure/SourceFactory.h"
#include "core/measure/StreamingService.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** What the picture command's arguments ask for. */
struct PictureOptions
{
    std::int32_t width = 1600;     ///< points
    std::int32_t height = 640;     ///< points
    float scale = 1.0f;            ///< pixels a point, PNG only
    std::string target = "spotify"; ///< a service key or "none"
    std::string file;              ///< the audio file as typed
    std::string out;               ///< the picture file as typed
    bool ok = false;               ///< false when the arguments were wrong (the reason is on err)
};

/** The rows' keys in order, joined by ", ". */
std::string joinServiceKeys (const std::vector<StreamingService>& services);

/** The first row whose key is exactly `key`, or null. */
const StreamingService* findService (const std::vector<StreamingService>& services, const std::string& key);

/** "picture": measures one file and writes its loudness picture as a PNG or an SVG. */
class PictureCommand final : public Command
{
public:
    /** The factory and the services are lent and must outlive the command; `open` opens the
        hidden file each picture is written to before it replaces the out file. */
    PictureCommand (SourceFactory& factory, const std::vector<StreamingService>& services,
                    FileSinkOpener open = openFileSink);

    std::string name() const override;
    std::string summary() const override;
    HelpPage help() const override;

    /** 0 with the picture's full path on out, 1 when the file could not be measured or the
        picture not written (a file already at the out path then stays as it was), 2 for wrong
        arguments. */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override;

    /** Reads the arguments; a wrong one is written to err and leaves ok false. */
    PictureOptions parseOptions (const std::vector<std::string>& arguments, std::ostream& err) const;

private:
    SourceFactory& factory;
    const std::vector<StreamingService>& services;
    FileSinkOpener openSink;
};
} // namespace tamblet::cli

#pragma once

#include "mcpclients/Client.h"
#include "mcpclients/ConfigFormat.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tamblet::mcpclients
{
/** An AI client whose configuration file this program edits itself, through the file's format
    and the safe rewrite. */
class FileClient final : public Client
{
public:
    /** `installMarker` is the path whose existence means the client is installed. A client whose
        folder is unknown is made with empty paths and `folderProblem` saying why: it is not
        installed, carries that problem and touches no file. */
    FileClient (ClientId id, std::filesystem::path configFile, std::filesystem::path installMarker,
                std::unique_ptr<ConfigFormat> format, std::string folderProblem = {});

    Status status() const override;

    /** Writes the entry unless the file already holds it byte for byte as `with` would write it. */
    std::string add (const std::filesystem::path& command) const override;

    /** Takes out the entry, and any earlier entry of the same name that the last one hid, in one
        rewrite; nothing is written when there is none. */
    std::string remove() const override;

    /** The entry is there and holds more than its command and arguments (an env, other keys),
        read afresh; false when the file cannot be read. */
    bool entryHoldsMore() const;

    /** The configuration file's path. */
    const std::filesystem::path& configFile() const noexcept { return config; }

    /** Why the client's folder is unknown; empty when it is known. */
    const std::string& folderProblem() const noexcept { return unknownFolder; }

private:
    ClientId id;
    std::filesystem::path config;
    std::filesystem::path installMarker;
    std::unique_ptr<ConfigFormat> format;
    std::string unknownFolder;
};
} // namespace tamblet::mcpclients

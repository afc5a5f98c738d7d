#pragma once

#include "core/measure/AudioSource.h"

#include <memory>
#include <string>

namespace tamblet
{
/** The result of opening a path: a source, or why not. */
struct OpenedSource
{
    /** How the opening went: opened, no such (regular) file, not audio this build can read, or
        unreadable. */
    enum class Kind : int { opened = 0, noSuchFile = 1, notAudio = 2, unreadable = 3 };

    std::unique_ptr<AudioSource> source;  ///< null when opening failed
    std::string error;                    ///< empty on success
    Kind kind = Kind::opened;
};

/** Opens paths as audio sources and tells, in words for users, which formats it reads. */
class SourceFactory
{
public:
    virtual ~SourceFactory() = default;

    /** Opens a UTF-8 path; a relative path is taken from the current working directory. */
    virtual OpenedSource open (const std::string& path) = 0;

    /** The display words of the formats this build reads, joined by ", ". */
    virtual std::string readableFormats() = 0;

    /** The sentence that says which formats are read on which system. */
    virtual std::string formatNotes() = 0;
};
} // namespace tamblet

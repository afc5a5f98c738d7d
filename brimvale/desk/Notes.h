#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tamblet::brimvale
{
/** The project's notes and their unsent drafts. */
class Notes
{
public:
    /** Whom a note is about: no number is the whole project, 0 the original, n ≥ 1 master #n. */
    using Track = std::optional<std::int32_t>;

    /** One note. */
    struct Note
    {
        /** 1 upward, unique within the project. */
        std::int64_t id = 0;
        Track track;
        /** Trimmed, never empty. */
        std::string body;
        /** Milliseconds since 1970. */
        std::int64_t createdMs = 0;
        /** Milliseconds since 1970; 0 when never edited. */
        std::int64_t editedMs = 0;
    };

    /** A track's unsent note: a new one, or an edit of an existing one. */
    struct Draft
    {
        Track track;
        /** The note being edited; 0 for a new note. */
        std::int64_t noteId = 0;
        /** As typed; its trimmed form is never empty. */
        std::string body;
    };
};
} // namespace tamblet::brimvale

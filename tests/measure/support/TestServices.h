#pragma once

#include "StreamingService.h"

namespace testsignals
{
/** The nine services over the rows of the built-in targets document, given here by the test. */
inline std::vector<tamblet::StreamingService> testServices()
{
    using tamblet::TargetRow;
    return tamblet::bindStreamingServices ([] (std::string_view key) -> std::optional<TargetRow> {
        if (key == "spotifyLoud")
            return TargetRow { -11.0, -2.0 };
        if (key == "youtubeMusic")
            return TargetRow { -7.0, -1.0 };
        if (key == "appleMusic")
            return TargetRow { -16.0, -1.0 };
        if (key == "deezer")
            return TargetRow { -15.0, -1.0 };
        return TargetRow { -14.0, -1.0 };
    });
}
} // namespace testsignals

#pragma once

#include "core/analysis/AnalysisItems.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/session/SessionEvent.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The analysis of one source, packed by the session that measured it so that the master
    sessions of the same source adopt it instead of analysing again. Written once by the thread
    that makes it, then shared unchanged through a pointer to a constant object; a session that
    adopts it only borrows it, so its holder keeps it alive for as long as that session lives. */
struct SourceAnalysis
{
    std::uint64_t analysisKey = 0;               ///< the analysis key of the session that made it
    std::uint64_t declaredBits = 0;              ///< the declared bit depth it was made for, in its low byte
    AnalysisItems items;                         ///< the 14 analysis items, packed into buffers of the package's own
    std::unique_ptr<EnvelopeIndex> levelTrace;   ///< a deep copy of the session's level trace, or null
    WorkStatus status;                           ///< the session's analysis work status
    std::uint32_t measurePasses = 0;             ///< the session's measurement pass count

    /** The declared bit depth the analysis was made for. */
    std::uint8_t bitDepth() const noexcept { return static_cast<std::uint8_t> (declaredBits); }

    /** The bytes a session that adopted the package counts for it: the record, the level trace's
        record with its own bytes, and the packed items. */
    std::uint64_t footprint() const noexcept;
};
} // namespace vantrel::session

#pragma once

#include "core/chain/ChainSettings.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"

namespace vantrel::session
{
/** Fills a whole chain from its defaults up for a master whose stages come from the session's
    machine and hand layers: the layout from the chain and compressor tuning and the limiter's
    effective look-ahead and oversampling, the equaliser bands, mono bass, the glue and
    saturation blocks, and the limiter, peak-clipper and dither fields. Each stage switch says
    whether that stage runs; mono bass never runs on a mono source. A missing or ill-typed
    required tuning key stops the program. */
void readCompressorChain (const SessionTuning& tuning, const StageLayers& stages, ChainSettings& chain) noexcept;
} // namespace vantrel::session

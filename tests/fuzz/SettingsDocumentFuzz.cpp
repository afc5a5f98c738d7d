#include "core/chain/SettingsDocument.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace vantrel::session;

namespace
{
// Any broken promise stops the run, so libFuzzer keeps the input that broke it.
void require (bool promise)
{
    if (! promise)
        __builtin_trap();
}

// A stereo 48 kHz session whose analyses all ended without running, every stage offered.
struct Picture
{
    std::array<AnalysisItem, analysisKindCount> items {};
    SessionSettings settings;
    SessionTuning tuning;

    Picture()
    {
        for (std::size_t k = 0; k < items.size(); ++k)
        {
            items[k].kind = static_cast<AnalysisKind> (k);
            items[k].state = ItemState::notRun;
        }
        settings.targetIndex = engineTuning()->defaultRow;
        tuning = tuningForSettings (*engineTuning(), settings);
        tuning.channels = 2;
        tuning.sampleRate = 48000;
        tuning.frames = 48000 * 60;
        tuning.stageMask = 0x1ff;
        tuning.items = items.data();
        tuning.itemCount = static_cast<std::uint32_t> (items.size());
    }
};
} // namespace

// The per-track settings document over any text: it answers with a status and never more than its
// difference rows, and a refusal gives back the settings it was handed.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const Picture picture;
    const std::string_view text (reinterpret_cast<const char*> (data), size);
    const SettingsDocumentResult result = readSettingsDocument (text, picture.tuning, picture.settings);
    require (result.differenceCount <= machineDifferenceCapacity);
    if (! result.accepted())
        require (result.differenceCount == 0 && result.settings.targetIndex == picture.settings.targetIndex);
    else
        require (result.settings.targetIndex < engineTuning()->targetCount);
    return 0;
}

/*
 * Binds the bands document by nested readSection callbacks, one per knob, that write straight into
 * the caller's tuning record. The five tone knobs share bindToneBand, while tilt and low are bound
 * in place because each accepts a single filter type.
 */
#include "core/tuning/sections/BandsBinder.h"

#include "core/tuning/sections/TuningSections.h"

#include <string_view>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }

constexpr NumberBounds hzBounds = closed (20.0, 20000.0);
constexpr NumberBounds qBounds = closed (0.1, 10.0);

// The tilt and the low knob have one filter type each, checked but not kept.
constexpr Choice tiltTypes[] = { { "tilt", 0 } };
constexpr Choice lowTypes[] = { { "lowShelf", 0 } };
constexpr Choice toneTypes[] = { { "bell", 0 }, { "highShelf", 1 } };

// The knob is captured by reference and filled in place. Its shape changes only when the type is
// one of the listed words; otherwise it keeps the value it had. The narrowing cast loses nothing,
// as the codes in toneTypes are 0 and 1.
void bindToneBand (Binder& bands, std::string_view key, EqKnobTuning& knob)
{
    bands.readSection (key, false, [&knob] (Binder& band) {
        std::int32_t shape = 0;
        if (band.readChoice ("type", shape, toneTypes))
            knob.shape = static_cast<std::uint8_t> (shape);
        band.readNumber ("hz", knob.hz, hzBounds);
        band.readNumber ("q", knob.q, qBounds);
    });
}
} // namespace

void bindBands (Binder& root, TuningSections& tuning)
{
    root.readSection ("bands", false, [&tuning] (Binder& bands) {
        bands.readSection ("tilt", false, [&tuning] (Binder& tilt) {
            // The code lands in a local that is then dropped; the read is there for its check of
            // the word.
            std::int32_t type = 0;
            tilt.readChoice ("type", type, tiltTypes);
            tilt.readNumber ("hz", tuning.tilt.hz, hzBounds);
        });
        bands.readSection ("low", false, [&tuning] (Binder& low) {
            std::int32_t type = 0;
            low.readChoice ("type", type, lowTypes);
            low.readNumber ("hz", tuning.low.hz, hzBounds);
            low.readNumber ("q", tuning.low.q, qBounds);
        });
        bindToneBand (bands, "body", tuning.bands.body);
        bindToneBand (bands, "mud", tuning.bands.mud);
        bindToneBand (bands, "forward", tuning.bands.forward);
        bindToneBand (bands, "brightness", tuning.bands.brightness);
        bindToneBand (bands, "air", tuning.bands.air);
    });
}
} // namespace vantrel::session::config

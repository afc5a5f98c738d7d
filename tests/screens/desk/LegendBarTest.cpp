#include "brimvale/screens/desk/LegendBar.h"

#include "DrawerTestSupport.h"
#include "Gallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::brimvale;
using drawertest::clickAt;
using drawertest::snapshot;

namespace
{
/** A made, measured master whose result holds one gain trace of each device. */
Desk::Master masterWithTraces (std::int32_t number)
{
    Desk::Master master;
    master.number = number;
    master.targetKey = "maxDense";
    master.targetName = "Dense";
    master.state = MasterState::made;
    master.measured = Measured {};
    master.result = MasterResult {};
    for (const char* device : { "glue", "saturation", "limiter", "cutPeaks" })
        master.result->gainTraces.push_back ({ device, 0.1, { 0.0f, -1.0f, -2.0f } });
    return master;
}

/** A legend over a desk of the edition, with a master whose gain traces show in the blocks. */
struct Rig
{
    explicit Rig (Edition edition = Edition::one, int width = 1400) : desk (edition)
    {
        drawertest::loadDeskWords();
        desk.adoptMaster (masterWithTraces (2));
        desk.setPlace (0, LanePlace::inBlocks);
        legend.setSize (width, 30);
    }

    /** The trace types painted, left to right. */
    std::vector<int> typesLeftToRight()
    {
        snapshot (legend);
        auto items = legend.items();
        std::sort (items.begin(), items.end(), [] (const auto& a, const auto& b) { return a.area.getX() < b.area.getX(); });
        std::vector<int> types;
        for (const auto& item : items)
            types.push_back (item.type);
        return types;
    }

    const LegendBar::Item* item (int type) const
    {
        for (const auto& drawn : legend.items())
            if (drawn.type == type)
                return &drawn;
        return nullptr;
    }

    Desk desk;
    LegendBar legend { desk };
};
} // namespace

// Left to right: the keys, short-term, momentary, then "GR:" and the four devices, the version
// at the right end; an Edition-0 desk places no lanes and shows no device.
TEST (LegendBar, ItemsReadLeftToRightWithTheGainGroupOnlyInEditionOne)
{
    Rig rig;
    rig.desk.setActive (2);
    rig.legend.setVersion ("v1.4.0", {});
    EXPECT_EQ (rig.typesLeftToRight(), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_TRUE (rig.legend.keysShown());
    EXPECT_EQ (rig.legend.keysText(),
               juce::String::fromUTF8 ("active: #2 \xC2\xB7 0\xE2\x80\x93" "9 \xC2\xB7 \xE2\x97\x80 \xE2\x96\xB6 (Shift 5 s) "
                                       "\xC2\xB7 Space \xC2\xB7 + \xE2\x80\x93 \xC2\xB7 Esc: stop"));
    const auto version = rig.legend.versionArea();
    EXPECT_FLOAT_EQ (version.getRight(), 1400.0f - 16.0f);
    EXPECT_LT (rig.item (5)->area.getRight(), version.getX());
    gallery::keep (snapshot (rig.legend), "legend-edition-one");

    rig.desk.setActive (0);
    EXPECT_TRUE (rig.legend.keysText().startsWith ("active: Original "));

    Rig zero (Edition::zero);
    EXPECT_FALSE (zero.desk.hasLaneTraces());
    EXPECT_EQ (zero.typesLeftToRight(), (std::vector<int> { 0, 1 }));
}

// Narrowing the bar drops the keys first, then the short-term item, then the momentary one;
// the gain group stays longest.
TEST (LegendBar, ANarrowBarDropsKeysThenShortTermThenMomentary)
{
    Rig rig;
    std::vector<std::string> seen;
    auto state = [&]
    {
        const auto types = rig.typesLeftToRight();
        std::string text = rig.legend.keysShown() ? "keys" : "";
        for (const int type : types)
            text += std::to_string (type);
        return text;
    };
    for (int width = 1400; width >= 40; width -= 5)
    {
        rig.legend.setSize (width, 30);
        const auto now = state();
        if (seen.empty() || seen.back() != now)
            seen.push_back (now);
    }
    EXPECT_EQ (seen, (std::vector<std::string> { "keys012345", "012345", "12345", "2345", "" }));
}

// A click on "limiter" hides the limiter traces: its swatch fades to 35 %, its text is struck
// through; a second click shows them again; a drag toggles nothing.
TEST (LegendBar, AClickOnAnItemTogglesItsTraceAndADragDoesNot)
{
    Rig rig;
    snapshot (rig.legend);
    const auto limiter = rig.item (4)->area;
    const juce::Point<int> swatch (juce::roundToInt (limiter.getX() + 8.0f), 15);
    const int shown = snapshot (rig.legend).getPixelAt (swatch.x, swatch.y).getAlpha();
    EXPECT_EQ (shown, 255);

    clickAt (rig.legend, limiter.getCentre());
    EXPECT_FALSE (rig.desk.look().traces[4]);
    const auto hidden = snapshot (rig.legend);
    gallery::keep (hidden, "legend-limiter-off");
    EXPECT_NEAR (hidden.getPixelAt (swatch.x, swatch.y).getAlpha(), 0.35 * 255, 3);
    // The strike-through runs unbroken across the text's middle.
    int struck = 0;
    const int left = juce::roundToInt (limiter.getX()) + 23;
    for (int x = left; x < left + 20; ++x)
        struck += hidden.getPixelAt (x, 15).getAlpha() > 60 ? 1 : 0;
    EXPECT_EQ (struck, 20);

    rig.legend.mouseDown (drawertest::mouseAt (rig.legend, limiter.getCentre()));
    rig.legend.mouseUp (drawertest::mouseAt (rig.legend, limiter.getCentre(), true));
    EXPECT_FALSE (rig.desk.look().traces[4]);

    clickAt (rig.legend, limiter.getCentre());
    EXPECT_TRUE (rig.desk.look().traces[4]);
    EXPECT_EQ (snapshot (rig.legend).getPixelAt (swatch.x, swatch.y).getAlpha(), 255);
}

// A newer version becoming known shows its dot once the bar is given the version again, as the
// shell does when a check changed the answer; a click on the version reaches the hook.
TEST (LegendBar, ANewerVersionShowsItsDotAndTheVersionTakesClicks)
{
    Rig rig;
    bool newer = false;
    int clicked = 0;
    rig.legend.onVersion = [&] { ++clicked; };
    rig.legend.setVersion ("v1.4.0", [&] { return newer; });
    const auto before = snapshot (rig.legend);
    const auto version = rig.legend.versionArea();
    EXPECT_FALSE (rig.legend.newerShown());
    EXPECT_EQ (rig.legend.tooltipAt (version.getCentre()), juce::String ("Version and updates"));

    newer = true;
    rig.legend.setVersion ("v1.4.0", [&] { return newer; });
    EXPECT_TRUE (rig.legend.newerShown());
    const auto after = snapshot (rig.legend);
    const auto dotArea = rig.legend.versionArea();
    EXPECT_GT (dotArea.getWidth(), version.getWidth());
    const auto dot = after.getPixelAt (juce::roundToInt (dotArea.getX() + 4.0f), 15);
    EXPECT_EQ (dot.getARGB(), 0xffff8a3du);
    EXPECT_EQ (before.getPixelAt (juce::roundToInt (dotArea.getX() + 4.0f), 15).getAlpha(), 0);

    EXPECT_EQ (rig.legend.tooltipAt (dotArea.getCentre()), juce::String ("A newer version is out: click for it"));
    clickAt (rig.legend, dotArea.getCentre());
    EXPECT_EQ (clicked, 1);
    EXPECT_TRUE (rig.desk.look().traces == (std::array<bool, 6> { true, true, true, true, true, true }));
}

// Without a version text there is no version area, so nothing there takes a click or shows the
// version's tooltip.
TEST (LegendBar, NoVersionTextNoVersionArea)
{
    Rig rig;
    int clicked = 0;
    rig.legend.onVersion = [&] { ++clicked; };
    snapshot (rig.legend);
    EXPECT_TRUE (rig.legend.versionArea().isEmpty());
    clickAt (rig.legend, { 1390.0f, 15.0f });
    EXPECT_EQ (clicked, 0);
    EXPECT_EQ (rig.legend.tooltipAt ({ 1390.0f, 15.0f }), juce::String());
}

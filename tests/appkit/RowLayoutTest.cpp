#include "appkit/RowLayout.h"

#include <gtest/gtest.h>

#include <vector>

using vantrel::appkit::chrome::RowLayout;
using Side = RowLayout::Side;

namespace
{
struct Row
{
    juce::Component left, right, hidden, first, second;
    RowLayout layout;

    Row()
    {
        for (auto* c : { &left, &right, &first, &second })
            c->setVisible (true);
        layout.items = {
            { &left, Side::left, 40, 0, false, 30, 0, 0 },
            { &first, Side::centre, 60, 0, false, 0, 0, 0 },
            { nullptr, Side::centre, 500, 0, false, 0, 0, 0 },
            { &right, Side::right, 50, 6, true, 0, 2, 4 },
            { &second, Side::centre, 40, 0, false, 0, 0, 0 },
            { &hidden, Side::right, 30, 6, true, 0, 0, 0 },
        };
        layout.leastGap = 10;
        layout.largestGap = 30;
        layout.rightPad = 5;
    }
};
} // namespace

// Worked by hand: right items from the right edge with their insets, left items from the left,
// the centre group spread up to the largest gap and centred in the room between, or pulled left
// to keep the right pad, its gap dropped to none when it does not fit. A null or hidden
// only-if-visible item takes no room.
TEST (RowLayout, PlacesRightLeftAndCentreItems)
{
    struct RowCase
    {
        const char* name;
        int width;
        juce::Rectangle<int> first, second;
    };
    const std::vector<RowCase> cases {
        // Room 50 .. 354: the pair with a 30 px gap (130 px) centred, 87 px in.
        { "wide", 400, { 137, 2, 60, 20 }, { 227, 2, 40, 20 } },
        // Room 50 .. 154 is too small for the least gap: no gap, and 5 px before the right item.
        { "tight", 200, { 49, 2, 60, 20 }, { 109, 2, 40, 20 } },
    };
    for (const auto& c : cases)
    {
        Row row;
        row.layout.layout (10, 2, c.width, 20, 0);
        EXPECT_EQ (row.left.getBounds(), juce::Rectangle<int> (10, 2, 40, 30)) << c.name;
        EXPECT_EQ (row.right.getBounds(), juce::Rectangle<int> (10 + c.width - 48, 6, 46, 12)) << c.name;
        EXPECT_TRUE (row.hidden.getBounds().isEmpty()) << c.name;
        EXPECT_EQ (row.first.getBounds(), c.first) << c.name;
        EXPECT_EQ (row.second.getBounds(), c.second) << c.name;
    }

    // Shown again, the only-if-visible item takes its 30 px and 6 px gap: the right item moves left.
    Row row;
    row.hidden.setVisible (true);
    row.layout.layout (10, 2, 400, 20, 0);
    EXPECT_EQ (row.hidden.getBounds(), juce::Rectangle<int> (380, 2, 30, 20));
    EXPECT_EQ (row.right.getBounds(), juce::Rectangle<int> (326, 6, 46, 12));
}

// A centre item alone starts where it is told to at the least, when that lies past the middle.
TEST (RowLayout, TheCentreStartsNoEarlierThanAsked)
{
    juce::Component only;
    RowLayout layout;
    layout.items = { { &only, Side::centre, 60, 0, false, 0, 0, 0 } };
    layout.layout (0, 0, 300, 30, 200);
    EXPECT_EQ (only.getBounds(), juce::Rectangle<int> (200, 0, 60, 30));
    layout.layout (0, 0, 300, 30, 50);
    EXPECT_EQ (only.getBounds(), juce::Rectangle<int> (120, 0, 60, 30));
}

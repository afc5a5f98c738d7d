#include "dorvel/widgets/KeptWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tamblet::i18n::KeptWords;
using tamblet::i18n::Phrasebook;

namespace
{
struct Tipped : juce::SettableTooltipClient
{
};

const std::string table = "en:\n  keptTip: \"Play\"\n  keptOther: \"Stop\"\nde:\n  keptTip: \"Abspielen\"\n";
} // namespace

// A language change sets every kept tooltip again and runs the refreshers in the order they were
// given; a keeper that has gone is told nothing more.
TEST (KeptWords, ALanguageChangeAppliesTheTipsAndRefreshersInOrder)
{
    auto& book = Phrasebook::instance();
    book.load (table.data(), table.size());
    ASSERT_EQ (book.language(), 0);

    Tipped play, stop;
    std::vector<std::string> order;
    {
        KeptWords kept;
        kept.tip (play, "keptTip");
        kept.keep ([&] { order.push_back ("first"); });
        kept.tip (stop, "keptOther");
        kept.keep ([&] { order.push_back ("second:" + play.getTooltip().toStdString()); });
        EXPECT_EQ (play.getTooltip(), "Play");
        EXPECT_EQ (stop.getTooltip(), "Stop");
        EXPECT_TRUE (order.empty());

        book.setLanguage (1);
        EXPECT_EQ (play.getTooltip(), "Abspielen");
        EXPECT_EQ (stop.getTooltip(), "Stop");
        EXPECT_EQ (order, (std::vector<std::string> { "first", "second:Abspielen" }));
    }
    book.setLanguage (0);
    EXPECT_EQ (play.getTooltip(), "Abspielen");
    EXPECT_EQ (order.size(), 2u);
}

#pragma once

#include "brimvale/screens/desk/BlockView.h"

#include "brimvale/desk/DeskWords.h"
#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "core/measure/CoreTargets.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/ConfirmDialog.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "Gallery.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// What the block view's tests share: a desk filled by hand, a runner whose pool masters nothing,
// the downloads, and blocks made, painted and clicked.
namespace blockfixture
{
using namespace tamblet::brimvale;

inline const juce::String dot = juce::String::fromUTF8 (" \xC2\xB7 ");

/** A master pool that masters nothing: the blocks' masters are put on the desk by hand. */
class IdleJobs final : public MasterJobs
{
public:
    std::int64_t master (std::shared_ptr<const SourceAudio>, MasterOrder, std::shared_ptr<MasterObserver>) override { return ++last; }
    std::int64_t fit (std::shared_ptr<const SourceAudio>, FitOrder, std::shared_ptr<MasterObserver>) override { return ++last; }
    void cancel (std::int64_t) override {}
    void keepMeasured (std::shared_ptr<const SourceAudio>) override {}
    void prefer (std::int64_t) override {}

private:
    std::int64_t last = 0;
};

inline const std::vector<tamblet::StreamingService>& services()
{
    static const std::vector<tamblet::StreamingService> rows = tamblet::streamingServices();
    return rows;
}

/** A measurement of `seconds` with loudness curves that rise and fall, for the plot to draw. */
inline tamblet::Measured measuredTrack (double seconds, double lufs)
{
    tamblet::Measured m;
    m.path = "/nowhere/song.wav";
    m.report.sampleRate = 48000.0;
    m.report.channels = 2;
    m.report.seconds = seconds;
    m.report.integratedLufs = lufs;
    m.report.truePeakDbtp = -1.04;
    m.report.lraLu = 5.5;
    const auto blocks = static_cast<std::size_t> (seconds * 10.0);
    for (std::size_t i = 0; i < blocks; ++i)
    {
        const double wave = std::sin (static_cast<double> (i) * 0.05);
        m.report.shortTerm.push_back (static_cast<float> (lufs + 3.0 * wave));
        m.report.momentary.push_back (static_cast<float> (lufs + 5.0 * wave * std::cos (static_cast<double> (i) * 0.3)));
    }
    return m;
}

/** A master result for a target of the loudness and ceiling. */
inline MasterResult resultFor (std::string key, double lufs, double ceiling)
{
    MasterResult result;
    result.targetKey = std::move (key);
    result.targetLufs = lufs;
    result.ceilingDbtp = ceiling;
    result.integratedLufs = lufs + 0.04;
    result.truePeakDbtp = ceiling - 0.06;
    result.lraLu = 4.8;
    result.bitDepth = 24;
    return result;
}

class BlockViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tamblet::dorvel::loadUiFonts();
        tamblet::i18n::Phrasebook::instance().load (deskWords, deskWordsSize);
    }

    void SetUp() override { track.setReport (measuredTrack (100.0, -16.0)); }

    void TearDown() override
    {
        blocks.clear();
        messagepump::runPendingMessages();
    }

    /** A master put on the desk as the runner would leave it; its number. A master is reached
        through `at`, as the desk's list moves when it grows. */
    int put (std::string key, std::string name, MasterState state)
    {
        Desk::Master m;
        m.number = desk.nextNumber();
        m.targetKey = std::move (key);
        m.targetName = std::move (name);
        m.state = state;
        m.job = 40 + m.number;
        return desk.adoptMaster (std::move (m)).number;
    }

    Desk::Master& at (int number) { return *desk.find (number); }

    /** Makes the master made and measured, with its result. */
    static void make (Desk::Master& m, double lufs, double ceiling)
    {
        m.state = MasterState::made;
        m.result = resultFor (m.targetKey, lufs, ceiling);
        m.measured = measuredTrack (100.0, lufs);
        m.damageGrade = 5;
        m.damage = DamageScore { -0.4, 0.02 };
    }

    BlockView& block (int number, int width = 900, int height = 130)
    {
        blocks.push_back (std::make_unique<BlockView> (number, desk, track, runner, downloads, nullptr));
        blocks.back()->setSize (width, height);
        return *blocks.back();
    }

    static juce::Image snapshot (BlockView& view) { return view.createComponentSnapshot (view.getLocalBounds(), false); }

    /** A left-button event at the point, pressed at `down`. */
    static juce::MouseEvent event (BlockView& view, juce::Point<float> at, juce::Point<float> down, bool dragged,
                                   juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now, down,
                                 now, 1, dragged);
    }

    static void click (BlockView& view, juce::Point<float> at)
    {
        view.mouseDown (event (view, at, at, false));
        view.mouseUp (event (view, at, at, false, {}));
    }

    /** The texts of the menu's items, separators as "-", submenus included. */
    static std::vector<juce::String> itemTexts (const juce::PopupMenu& menu)
    {
        std::vector<juce::String> texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.push_back (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);
        return texts;
    }

    static const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }

    static bool has (const std::vector<juce::String>& texts, const juce::String& text)
    {
        return std::find (texts.begin(), texts.end(), text) != texts.end();
    }

    Desk desk { Edition::one };
    tamblet::dorvel::TrackModel track { services() };
    MasterRunner runner { desk, std::make_unique<IdleJobs>() };
    tamblet::dorvel::ConfirmDialog dialog;
    Downloads downloads { desk, &track, &runner, nullptr, dialog, [] { return static_cast<juce::Component*> (nullptr); } };
    std::vector<std::unique_ptr<BlockView>> blocks;
};
} // namespace blockfixture

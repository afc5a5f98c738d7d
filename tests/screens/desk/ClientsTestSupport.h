#pragma once

#include "brimvale/screens/desk/AiClientsRows.h"
#include "mcpclients/ClientPaths.h"
#include "mcpclients/Programs.h"
#include "mcpclients/Registry.h"
#include "tests/support/KeptLog.h"
#include "tests/support/MessagePump.h"

#include "TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace clientstest
{
using tamblet::mcpclients::ClientId;

/** The clients' programs as a test wants them: the names it lists are found (at a path in the
    temporary home), and every run is answered by `answer`, on whatever thread the registry runs
    it. Both are set before the registry is made. */
class FakePrograms final : public tamblet::mcpclients::Programs
{
public:
    std::filesystem::path find (std::string_view name) const override
    {
        const auto found = paths.find (std::string (name));
        return found == paths.end() ? std::filesystem::path() : found->second;
    }

    tamblet::mcpclients::ProgramRun run (const std::vector<std::string>& arguments) const override
    {
        if (answer)
            return answer (arguments);
        return { 127, "not there", false };
    }

    std::map<std::string, std::filesystem::path> paths;
    std::function<tamblet::mcpclients::ProgramRun (const std::vector<std::string>&)> answer;
};

/** A gate a fake program waits at: `waitOpen` blocks until `open`; `waitArrived` until a program
    reached the gate. */
class Gate
{
public:
    void open()
    {
        const std::lock_guard<std::mutex> guard (lock);
        opened = true;
        changed.notify_all();
    }

    void waitOpen()
    {
        std::unique_lock<std::mutex> guard (lock);
        arrived = true;
        changed.notify_all();
        changed.wait (guard, [this] { return opened; });
    }

    void waitArrived()
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this] { return arrived; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool opened = false;
    bool arrived = false;
};

/** A registry over the temporary home, naming its tool, with the fake programs. */
inline std::shared_ptr<const tamblet::mcpclients::Registry> registryOver (const tamblet::mcpclients::testing::TempHome& user,
                                                                         std::shared_ptr<const FakePrograms> programs)
{
    return std::make_shared<const tamblet::mcpclients::Registry> (tamblet::mcpclients::findClientPaths(), std::move (programs),
                                                                  user.tool);
}

/** A runner that only keeps what it is given, for the test to run when it likes. */
struct HeldRunner
{
    std::vector<std::pair<std::function<void()>, std::function<void()>>> held;

    tamblet::brimvale::AiClientsRows::Runner runner()
    {
        return [this] (std::function<void()> work, std::function<void()> done) { held.emplace_back (std::move (work), std::move (done)); };
    }

    /** Runs the oldest held change, its work and then its done step. */
    void runNext()
    {
        auto [work, done] = std::move (held.front());
        held.erase (held.begin());
        work();
        done();
    }
};

/** A left-button press and release, without moving, at the component's centre. */
inline void click (juce::Component& component)
{
    const auto at = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::ModifierKeys mods) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                                 at, now, 1, false);
    };
    component.mouseDown (event (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    component.mouseUp (event ({}));
}

/** Delivers posted messages until `settled` holds; the worker threads post in their own time. */
inline void pumpUntil (const std::function<bool()>& settled)
{
    while (! settled())
    {
        messagepump::runPendingMessages();
        std::this_thread::yield();
    }
}


/** The pixels of the area within 24 of the colour in every channel. */
inline int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) < 24 && std::abs (c.getGreen() - colour.getGreen()) < 24
                && std::abs (c.getBlue() - colour.getBlue()) < 24)
                ++count;
        }
    return count;
}
} // namespace clientstest

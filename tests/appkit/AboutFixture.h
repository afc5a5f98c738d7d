#pragma once

#include "ChromeFixtures.h"
#include "MessagePump.h"
#include "TempUser.h"

#include "appkit/AboutPanel.h"
#include "appkit/UpdateChecker.h"
#include "appkit/VersionBadge.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the tests of the version badge and the about panel share: a checker that never reaches
// the network (its requests are made here), a settings file in the run's temporary user folder,
// the desktop program's about configuration, and mouse events with the buttons held.
namespace aboutfixture
{
using namespace vantrel::appkit;

/** A request that answers with a status and a body, or fails to connect. */
class CannedRequest final : public UpdateChecker::Request
{
public:
    CannedRequest (bool connects, int status, juce::String body)
        : opens (connects), code (status), reply (body.toStdString())
    {
    }

    bool connect() override { return opens; }
    int statusCode() override { return code; }
    int read (void* buffer, int bytes) override
    {
        const auto n = std::min (static_cast<std::size_t> (std::max (bytes, 0)), reply.size() - sent);
        std::memcpy (buffer, reply.data() + sent, n);
        sent += n;
        return static_cast<int> (n);
    }
    bool finished() override { return sent == reply.size(); }
    void cancel() override {}

private:
    bool opens;
    int code;
    std::string reply;
    std::size_t sent = 0;
};

/** What the checker of a rig is asked and answers. */
struct RigOptions
{
    juce::String version = "1.0.0";
    /** Whether the checker has a settings file. */
    bool withSettings = true;
    /** The newest version stored before the checker is made; empty: none. */
    juce::String storedLatest;
    /** The maker's site is asked; false: GitHub, repository "pellory/brimvale". */
    bool makersSite = true;
    /** The body a check receives with status 200; none: the request cannot be made. */
    std::optional<juce::String> reply;
};

/** The desktop program's about configuration: the Brimvale card and its page, the build's
    commit, time and channel, and two components. */
inline VersionBadge::Config desktopConfig()
{
    VersionBadge::Config config;
    config.productCard = chromefixtures::brimvaleCard();
    config.productPage = "https://pellory.example/brimvale";
    config.commit = "1a2b3c4";
    config.buildTime = 20261214125423;
    config.osName = "Linux";
    config.architecture = "x86_64";
    config.channel = "release";
    config.components = { { "JUCE", "7.0.5", {}, {}, {} }, { "SQLite", "3.40.1", {}, {}, "pin" } };
    return config;
}

/** A settings file, a checker on it and a badge of the desktop configuration. */
class Rig
{
public:
    explicit Rig (RigOptions options = {}, VersionBadge::Config config = desktopConfig())
    {
        static int made = 0;
        const auto folder = juce::File (juce::String (tempuser::userFolder().string())).getChildFile ("about-settings");
        folder.createDirectory();
        const auto file = folder.getChildFile ("settings-" + juce::String (++made) + ".xml");
        file.deleteFile();
        settingsFile = std::make_unique<juce::PropertiesFile> (file, juce::PropertiesFile::Options());
        if (options.storedLatest.isNotEmpty())
        {
            settingsFile->setValue ("updateLastSeenLatest", options.storedLatest);
            settingsFile->saveIfNeeded();
        }

        UpdateChecker::Config c;
        c.productName = "Brimvale";
        c.version = options.version;
        if (options.withSettings)
            c.settings = [this] { return settingsFile.get(); };
        else
            c.settings = [] { return static_cast<juce::PropertiesFile*> (nullptr); };
        if (options.makersSite)
        {
            c.siteProduct = "brimvale";
            c.site = "https://pellory.example";
            c.productPage = "https://pellory.example/brimvale";
        }
        else
            c.repo = "pellory/brimvale";
        // Every request is made here, so no test ever reaches the network.
        c.makeRequest = [reply = options.reply] (const juce::URL&, const juce::String&, int) -> std::unique_ptr<UpdateChecker::Request> {
            if (! reply.has_value())
                return nullptr;
            return std::make_unique<CannedRequest> (true, 200, *reply);
        };
        checker = std::make_unique<UpdateChecker> (std::move (c));
        badge = std::make_unique<VersionBadge> (*checker, std::move (config), "Standalone");
    }

    ~Rig()
    {
        badge.reset();
        checker.reset();
    }

    Rig (const Rig&) = delete;
    Rig& operator= (const Rig&) = delete;

    /** A panel of the badge, as `VersionBadge::showAbout` makes it, not yet in an overlay. */
    std::unique_ptr<VersionBadge::Panel> panel() const
    {
        auto made = std::make_unique<VersionBadge::Panel> (*badge, badge->config(), badge->format(), nullptr);
        made->openLink = [] (const juce::URL&) { return true; };
        return made;
    }

    std::unique_ptr<juce::PropertiesFile> settingsFile;
    std::unique_ptr<UpdateChecker> checker;
    std::unique_ptr<VersionBadge> badge;
};

/** A press at `at` on `on` with the left button, or the right one. */
inline juce::MouseEvent pressAt (juce::Component& on, juce::Point<float> at, bool rightButton = false)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::ModifierKeys mods (rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &on, &on, now, at, now,
                             1, false);
}

/** Delivers posted messages until `done` holds, giving the checker's thread up to ten seconds to
    post its outcome; whether it then holds. */
inline bool deliverUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && ! done(); ++i)
    {
        messagepump::runPendingMessages();
        if (! done())
            juce::Thread::sleep (5);
    }
    return done();
}
} // namespace aboutfixture

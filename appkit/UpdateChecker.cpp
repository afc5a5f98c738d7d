#include "appkit/UpdateChecker.h"

#include <utility>

namespace vantrel::appkit
{
namespace
{
juce::String textOf (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

/** The stored time of the last check; a text that is not a plain decimal number counts as 0. */
std::int64_t storedTime (const juce::String& text)
{
    const juce::String digits = text.startsWithChar ('-') ? text.substring (1) : text;
    // 18 digits stay within a 64-bit integer.
    if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
        return 0;
    return text.getLargeIntValue();
}
} // namespace

UpdateChecker::UpdateChecker (Config config)
    : juce::Thread (config.productName + " UpdateChecker"),
      settingsOfCheck (std::move (config))
{
    settingsOfCheck.timeoutMs = juce::jlimit (1000, 30000, settingsOfCheck.timeoutMs);

    auto* settings = settingsOfCheck.settings ? settingsOfCheck.settings() : nullptr;
    if (settings == nullptr)
        return;
    settings->reload();
    // Once the program has been updated past the version it was told of, the hint goes by itself.
    const juce::String seen = settings->getValue (settingsOfCheck.lastSeenKey);
    if (seen.isNotEmpty() && ! isNewerVersion (seen, settingsOfCheck.version))
    {
        settings->removeValue (settingsOfCheck.lastSeenKey);
        settings->saveIfNeeded();
    }
}

UpdateChecker::~UpdateChecker()
{
    signalThreadShouldExit();
    {
        const juce::ScopedLock lock (inFlightLock);
        if (inFlight != nullptr)
            inFlight->cancel();
    }
    stopThread (settingsOfCheck.timeoutMs + 3000);
    cancelPendingUpdate();
}

bool UpdateChecker::maybeAutoCheck (Callback whenDone)
{
    auto* settings = settingsOfCheck.settings ? settingsOfCheck.settings() : nullptr;
    if (settings == nullptr || ! settings->getBoolValue (settingsOfCheck.autoCheckKey, true))
        return false;

    const std::int64_t last = storedTime (settings->getValue (settingsOfCheck.lastCheckKey, "0"));
    const std::int64_t current = now();
    // A time still to come was stored under a clock that has since been set back: waiting for it
    // could stop the checks for years, so the check is due.
    if (last <= current && current - last < settingsOfCheck.intervalMs)
        return false;

    start (std::move (whenDone));
    return true;
}

void UpdateChecker::start (Callback whenDone)
{
    callback = std::move (whenDone);
    if (isThreadRunning() || isUpdatePending())
        return;
    if (! startThread())
    {
        const Callback once = std::exchange (callback, nullptr);
        if (once)
            once (Result {});
    }
}

bool UpdateChecker::hasNewerRelease() const
{
    auto* settings = settingsOfCheck.settings ? settingsOfCheck.settings() : nullptr;
    if (settings == nullptr)
        return false;
    const juce::String seen = settings->getValue (settingsOfCheck.lastSeenKey);
    return seen.isNotEmpty() && isNewerVersion (seen, settingsOfCheck.version);
}

void UpdateChecker::run()
{
    Result result = checkForUpdate (settingsOfCheck, [this] (Request* request)
    {
        const juce::ScopedLock lock (inFlightLock);
        // The destructor cancels what is in flight under this lock: a request published after it
        // looked would never be cancelled.
        if (request != nullptr && threadShouldExit())
            return false;
        inFlight = request;
        return true;
    });

    if (threadShouldExit())
        return;
    pending = std::move (result);
    triggerAsyncUpdate();
}

void UpdateChecker::handleAsyncUpdate()
{
    // The thread ends right after posting; once it has, a `start` from the callback begins a new
    // check instead of waiting behind this one.
    waitForThreadToExit (1000);

    const bool newerBefore = hasNewerRelease();
    if (auto* settings = settingsOfCheck.settings ? settingsOfCheck.settings() : nullptr)
    {
        const juce::String checkTime (now());
        if (pending.found)
        {
            if (pending.newer && pending.version.isNotEmpty())
                settings->setValue (settingsOfCheck.lastSeenKey, pending.version);
            else
                settings->removeValue (settingsOfCheck.lastSeenKey);
        }
        // A GitHub check that found nothing valid leaves the time alone, so the next automatic
        // check is not put off; the maker's site answered, which is what its check asks.
        if (pending.found || (settingsOfCheck.siteProduct.isNotEmpty() && pending.reached))
            settings->setValue (settingsOfCheck.lastCheckKey, checkTime);
        settings->saveIfNeeded();
    }
    if (hasNewerRelease() != newerBefore)
        sendSynchronousChangeMessage();

    const Callback once = std::exchange (callback, nullptr);
    if (once)
        once (pending);
}

std::int64_t UpdateChecker::now() const
{
    return settingsOfCheck.clock ? settingsOfCheck.clock() : static_cast<std::int64_t> (juce::Time::currentTimeMillis());
}

UpdateChecker::Config updateCheckerConfig (const ProductCard& card, const juce::String& version,
                                           std::function<juce::PropertiesFile*()> settings, const juce::String& site)
{
    UpdateChecker::Config config;
    config.productName = card.productIdent.empty() ? textOf (card.productName).removeCharacters (" \t")
                                                   : textOf (card.productIdent);
    config.version = version;
    config.settings = std::move (settings);
    config.siteProduct = textOf (card.updateSlug);
    config.site = site;
    config.productPage = textOf (card.productPage);
    return config;
}
} // namespace vantrel::appkit

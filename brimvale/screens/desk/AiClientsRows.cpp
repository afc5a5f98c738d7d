/*
 * Shows one tick per AI client and carries out the change a click asks for. A click reaches
 * `switched`, which locks all ticks, hands the registry call to the runner, and takes the result
 * back in a second step that unlocks the rows and calls `refresh`. `refresh` is where the ticks
 * are brought in line with the registry's answer, so a failed change shows as the state really
 * read, not as the one clicked. The arrays of ticks, states, errors and note areas share one
 * index, the client's number.
 */
#include "brimvale/screens/desk/AiClientsRows.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <utility>

namespace tamblet::brimvale
{
namespace
{
constexpr int rowHeight = 28;
constexpr int noteGap = 8;

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

// The inverse of `slot`: the client ids are taken to be the numbers from 0 to `clientCount` - 1.
mcpclients::ClientId clientAt (std::size_t index)
{
    return static_cast<mcpclients::ClientId> (index);
}
} // namespace

AiClientsRows::AiClientsRows (std::shared_ptr<const mcpclients::Registry> clients, Runner given)
    : registry (std::move (clients)), runner (std::move (given))
{
    // The default runner captures `this`, which it may do because it is a member itself and uses
    // the rows' own threads.
    if (! runner)
        runner = [this] (std::function<void()> work, std::function<void()> done) {
            threads.run (std::move (work), std::move (done));
        };
    for (std::size_t i = 0; i < ticks.size(); ++i)
    {
        const auto id = clientAt (i);
        statuses[i].client = id;
        ticks[i] = std::make_unique<Tick> (utf8 (mcpclients::clientName (id)));
        ticks[i]->onChange = [this, id] (bool on) { switched (id, on); };
        addAndMakeVisible (*ticks[i]);
    }
    refresh();
}

AiClientsRows::~AiClientsRows() = default;

// An id outside the range lands on the first or last client, so the arrays are never indexed past
// their ends.
std::size_t AiClientsRows::slot (mcpclients::ClientId client)
{
    const int index = std::clamp (static_cast<int> (client), 0, mcpclients::clientCount - 1);
    return static_cast<std::size_t> (index);
}

Tick& AiClientsRows::tick (mcpclients::ClientId client)
{
    return *ticks[slot (client)];
}

const mcpclients::Status& AiClientsRows::status (mcpclients::ClientId client) const
{
    return statuses[slot (client)];
}

const std::string& AiClientsRows::lastError (mcpclients::ClientId client) const
{
    return lastErrors[slot (client)];
}

juce::Rectangle<int> AiClientsRows::noteArea (mcpclients::ClientId client) const
{
    return notes[slot (client)];
}

void AiClientsRows::refresh()
{
    if (registry == nullptr)
        return;
    for (std::size_t i = 0; i < ticks.size(); ++i)
    {
        auto& state = statuses[i];
        state = registry->status (clientAt (i));
        auto& box = *ticks[i];
        // `setOn` does not call `onChange`, so showing a state that was read never starts a
        // change.
        box.setOn (state.commandExists);
        box.setEnabled (state.installed && ! busy);
        // The last add or remove comes first, since its error would otherwise be hidden by the
        // state read after it. It stays until the client's next change replaces it.
        if (! lastErrors[i].empty())
            box.setTooltip (utf8 (lastErrors[i]));
        else if (! state.problem.empty())
            box.setTooltip (utf8 (state.problem));
        else
            box.setTooltip (utf8 (state.configFile.string()));
    }
    repaint();
}

void AiClientsRows::switched (mcpclients::ClientId client, bool on)
{
    if (busy || registry == nullptr)
    {
        // The click has already flipped the tick; while a change runs, reading the states again
        // puts it back, and no second change is started.
        refresh();
        return;
    }
    busy = true;
    for (auto& box : ticks)
        box->setEnabled (false);

    // Written by the work and read by the done step. Both hold a share, so it outlives this call
    // and does not depend on the rows.
    auto result = std::make_shared<mcpclients::Status>();
    // Captures the registry and plain values but not `this`, so the work touches no component away
    // from the message thread.
    auto work = [clients = registry, result, client, on] {
        *result = on ? clients->add (client) : clients->remove (client);
    };
    // The rows may be gone by the time this runs; the weak reference then gives null and the
    // result is dropped.
    auto done = [rows = juce::WeakReference<AiClientsRows> (this), result, client] {
        auto* self = rows.get();
        if (self == nullptr)
            return;
        // Cleared before `refresh`, which would otherwise leave every tick disabled.
        self->busy = false;
        // Stored on success too: the empty problem clears the error of an earlier try.
        self->lastErrors[slot (client)] = result->problem;
        if (! result->problem.empty())
            juce::Logger::writeToLog ("brimvale: " + utf8 (mcpclients::clientName (client)) + ": " + utf8 (result->problem));
        self->refresh();
    };
    runner (std::move (work), std::move (done));
}

void AiClientsRows::resized()
{
    auto area = getLocalBounds();
    titleArea = area.removeFromTop (std::min (rowHeight, area.getHeight()));
    for (std::size_t i = 0; i < ticks.size(); ++i)
    {
        // When the height runs out the remaining rows become empty: 70 px hold the title, one full
        // row and a row of 14 px.
        auto row = area.removeFromTop (std::min (rowHeight, area.getHeight()));
        auto& box = *ticks[i];
        box.setBounds (row.removeFromLeft (std::min (box.preferredWidth(), row.getWidth())));
        row.removeFromLeft (std::min (noteGap, row.getWidth()));
        notes[i] = row;
    }
}

void AiClientsRows::paint (juce::Graphics& g)
{
    auto& words = i18n::Phrasebook::instance();
    g.setFont (dorvel::uiFont (15.0f, 0));
    g.setColour (dorvel::mutedColour);
    dorvel::drawLabel (g, words.words ("rowAiClients"), titleArea.toFloat(), juce::Justification::centredLeft);

    g.setFont (dorvel::uiFont (13.5f, 0));
    for (std::size_t i = 0; i < ticks.size(); ++i)
    {
        // A problem goes before "not found", so a client with both shows the error. An installed
        // client without a problem has no note.
        if (! lastErrors[i].empty() || ! statuses[i].problem.empty())
        {
            g.setColour (dorvel::dangerColour);
            dorvel::drawLabel (g, words.words ("aiClientError"), notes[i].toFloat(), juce::Justification::centredRight);
        }
        else if (! statuses[i].installed)
        {
            g.setColour (dorvel::mutedColour);
            dorvel::drawLabel (g, words.words ("aiClientNotFound"), notes[i].toFloat(), juce::Justification::centredRight);
        }
    }
}
} // namespace tamblet::brimvale

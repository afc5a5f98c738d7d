#pragma once

#include "appkit/UpdateChecker.h"

#include <string_view>

namespace vantrel::appkit::detail
{
/** Whether the text is a version: an optional "v" or "V", then three groups of 1 to 6 ASCII
    digits joined by single dots, nothing else. */
bool isVersionText (std::string_view text) noexcept;

/** Whether the address may be opened as a release's page: at most 2048 bytes of plain URL
    characters, "https://" and exactly that host (any case), then "/", "?", "#" or nothing. */
bool isPageOnHost (std::string_view address, const juce::String& host);

/** A release's name or notes as the about panel may show them: UTF-8 up to its first ill-formed
    sequence, at most 1000 characters, without control, invisible and direction-changing
    characters, tabs and carriage returns as blanks, trimmed. */
juce::String cleanReleaseText (std::string_view utf8);

/** The outcome of the maker's site's reply (the whole body): found with the latest version, its
    page and notes when the reply keeps every rule, else empty. `reached` is left false. */
UpdateChecker::Result readSiteReply (std::string_view body, const UpdateChecker::Config& config);

/** The outcome of GitHub's reply (the body as read, perhaps cut short): the latest release, or
    in list mode the highest one whose tag has the configured prefix; empty when the body is not
    strict UTF-8 or holds no such release. `reached` is left false. */
UpdateChecker::Result readGitHubReply (std::string_view body, const UpdateChecker::Config& config);
} // namespace vantrel::appkit::detail

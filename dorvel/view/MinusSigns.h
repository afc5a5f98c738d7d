#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace tamblet::dorvel
{
/** The UTF-8 text with each "-" that begins a number (a digit, or "." and a digit, follows)
    and does not follow a letter or digit replaced by the minus sign U+2212. */
juce::String withMinusSigns (std::string_view text);
} // namespace tamblet::dorvel

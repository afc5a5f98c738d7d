/*
 * Picks a face's shown name and decodes it as UTF-8.
 */
#include "dorvel/app/shell/AppFace.h"

namespace tamblet::dorvel
{
juce::String AppFace::shownName() const
{
    return juce::String::fromUTF8 (applicationName.empty() ? displayName().c_str() : applicationName.c_str());
}
} // namespace tamblet::dorvel

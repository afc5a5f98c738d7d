/*
 * Maps a delivery's format to its file extension, dot included; other formats become ".wav".
 */
#include "brimvale/shared/Delivery.h"

namespace tamblet::brimvale::files
{
std::string extension (Delivery delivery)
{
    switch (delivery.format)
    {
        case aiff: return ".aiff";
        case flac: return ".flac";
        default: return ".wav";
    }
}
} // namespace tamblet::brimvale::files

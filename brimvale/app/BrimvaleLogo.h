#pragma once

#include "dorvel/app/shell/AppFace.h"

#include <cstddef>

namespace tamblet::brimvale
{
/** The painter of Brimvale's logo for the face: on its first call it makes the logo from the
    compiled-in SVG document (viewBox 1024 x 1024) and keeps it in the painter, shared by every
    copy of it; each call draws it centred into the square of side `size` around the centre, at
    full opacity. A logo that cannot be made draws nothing. Message thread. */
dorvel::AppFace::LogoPainter brimvaleLogoPainter();

/** The compiled-in SVG document's bytes (followed by one zero byte) and its length. */
extern const unsigned char brimvaleLogoSvg[];
extern const std::size_t brimvaleLogoSvgSize;
} // namespace tamblet::brimvale

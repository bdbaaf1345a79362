// Screenshots as PNG files: 8-bit RGB, written with fixed settings and no time stamp, so the
// same picture always gives the same bytes.
#pragma once

#include <string>

#include "frontend/display.h"

namespace frontend {

// The rows are filtered in the picture's own buffer, which grows by a byte a row: a picture
// given with that room reserved (ReservePngRows) is neither copied nor moved.
bool WritePng(const std::string& path, Picture picture);

// Reserves in picture the room WritePng needs for a picture of this size.
void ReservePngRows(Picture& picture, uint16_t width, uint16_t height);

}  // namespace frontend

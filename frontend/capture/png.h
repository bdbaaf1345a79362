// Screenshots as PNG files: 8-bit RGB, written with fixed settings and no time stamp, so the
// same picture always gives the same bytes.
#pragma once

#include <string>

#include "frontend/display.h"

namespace frontend {

bool WritePng(const std::string& path, const Picture& picture);

}  // namespace frontend

// Paint Brush: a white canvas below a tool bar and above a palette, drawn on with the driver's
// primitives; pictures open from any file the system's loaders read and are saved as
// uncompressed 24-bit bitmaps.
#pragma once

#include <string_view>

namespace programs {

// paint.exe [FILE]: FILE is opened first when given, and Ctrl+S saves to it.
void RunPaint(std::string_view arguments);

}  // namespace programs

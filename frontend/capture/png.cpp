#include "frontend/capture/png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace frontend {

namespace {

// libpng reports a failure by jumping back to the setjmp in WritePng; a file that cannot be
// written is reported by the caller, so libpng's own messages stay quiet.
void QuietError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void QuietWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// The rows of the picture, as libpng takes them.
std::vector<png_bytep> RowsOf(const Picture& picture) {
  std::vector<png_bytep> rows(picture.height);
  auto* first = const_cast<png_bytep>(picture.rgb.data());
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = first + y * picture.width * 3;
  return rows;
}

}  // namespace

// zlib's quickest level with the one row filter that takes each pixel as the difference from
// the one to its left: a fifth of the time of the default settings, for a file about a third
// larger, and the same pixels.
bool WritePng(const std::string& path, const Picture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const std::vector<png_bytep> rows = RowsOf(picture);
  bool written = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && written;
}

}  // namespace frontend

/*
 * Encodes a picture as an RGB PNG file with libpng's simplified write call, from rows packed three
 * bytes a pixel, and returns false on failure.
 */
#include "frontend/headless/png.h"

#include <png.h>

namespace frontend {

bool WritePng(const std::string& path, const Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGB;
  int written = png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(),
                                        picture.width * 3, nullptr);
  png_image_free(&image);
  return written != 0;
}

}  // namespace frontend

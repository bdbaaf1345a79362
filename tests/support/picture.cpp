/*
 * Builds frames of stored pixel values, either from video memory or from a decoded picture, and
 * compares them value by value. The comparison looks at size and values only; the layout in a
 * frame matters when the frame has to become a picture. On a mismatch both frames are laid out as
 * a small video memory of their own, rendered by the front end and written as PNG under a free
 * name. The failure message then carries the paths.
 */
#include "support/picture.h"

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "frontend/capture/png.h"
#include "support/pixels.h"

namespace test_support {
namespace {

// The frame gets its own copy of the palette, where the display only points at one; without a
// palette the entries stay zero.
Frame EmptyFrameOf(const machine::Display& display) {
  Frame frame;
  frame.width = display.width;
  frame.height = display.height;
  frame.bitsPerPixel = display.bitsPerPixel;
  frame.redSize = display.redSize;
  frame.greenSize = display.greenSize;
  frame.blueSize = display.blueSize;
  if (display.dac) frame.dac = *display.dac;
  frame.values.resize(static_cast<size_t>(frame.width) * frame.height);
  return frame;
}

// The frame's pixels read from video memory from this byte offset on.
Frame FrameFrom(size_t start) {
  const machine::Display display = machine::CurrentDisplay();
  Frame frame = EmptyFrameOf(display);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x)
      frame.At(x, y) = PixelValue(display, start + PixelOffset(display, x, y));
  }
  return frame;
}

// Leaves the layout at the 16-bit 5:6:5 defaults of Frame, so a caller that packs otherwise must
// set the depth and channel sizes itself, as Frame888 does.
template <typename Pack>
Frame FrameOf(const frontend::Picture& picture, Pack pack) {
  Frame frame;
  frame.width = picture.width;
  frame.height = picture.height;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
    frame.values.push_back(pack(picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]));
  // Cuts or pads with zeros to width times height, so that At stays in range even when the
  // picture's bytes do not match its size.
  frame.values.resize(static_cast<size_t>(frame.width) * frame.height);
  return frame;
}

// The frame's colours, through the same rendering as the screen's.
frontend::Picture PictureOf(const Frame& frame) {
  // Rounded up to whole bytes: 15 bits give (15 + 7) / 8 = 2, 24 bits give 3.
  const uint32_t bytes = (frame.bitsPerPixel + 7) / 8u;
  std::vector<uint8_t> vram(frame.values.size() * bytes);
  for (size_t i = 0; i < frame.values.size(); ++i) {
    for (uint32_t b = 0; b < bytes; ++b)
      vram[i * bytes + b] = static_cast<uint8_t>(frame.values[i] >> 8 * b);
  }
  machine::Display display;
  display.graphics = true;
  display.width = frame.width;
  display.height = frame.height;
  // Rows follow each other without padding: 640 pixels of 2 bytes make a line of 1280.
  display.bytesPerLine = static_cast<uint16_t>(frame.width * bytes);
  display.bitsPerPixel = frame.bitsPerPixel;
  display.redSize = frame.redSize;
  display.greenSize = frame.greenSize;
  display.blueSize = frame.blueSize;
  // The display only borrows vram and the frame's palette; both must live until RenderDisplay has
  // returned.
  display.vram = vram.data();
  display.vramBytes = static_cast<uint32_t>(vram.size());
  display.dac = &frame.dac;
  frontend::Picture picture;
  frontend::RenderDisplay(display, picture);
  return picture;
}

// A name for the file not yet taken in the folder: NAME, or NAME-2, NAME-3...
std::string FreeName(const std::string& folder, const std::string& name) {
  std::string free = name;
  // Looks for the actual picture only, the one KeepPictures writes first. With menu-actual.png
  // present, "menu" becomes "menu-2".
  for (int n = 2; std::filesystem::exists(folder + "/" + free + "-actual.png"); ++n)
    free = name + "-" + std::to_string(n);
  return folder + "/" + free;
}

// Writes both frames as PNG and returns the words that name them.
std::string KeepPictures(const Frame& actual, const Frame& expected, const std::string& name) {
  const std::string base = FreeName(KeptPicturesFolder(), name);
  const std::string actualPath = base + "-actual.png", expectedPath = base + "-expected.png";
  if (!frontend::WritePng(actualPath, PictureOf(actual)) ||
      !frontend::WritePng(expectedPath, PictureOf(expected))) {
    return "; the pictures could not be written to " + base;
  }
  return "; see " + actualPath + " and " + expectedPath;
}

}  // namespace

Frame PageFrame(int page) {
  const machine::Display display = machine::CurrentDisplay();
  // Page 1 at 640 x 480 with 1280 bytes a line starts at 480 * 1280 = 614400.
  return FrameFrom(static_cast<size_t>(page) * display.height * display.bytesPerLine);
}

Frame ShownFrame() { return FrameFrom(machine::CurrentDisplay().startOffset); }

Frame Frame565(const frontend::Picture& picture) { return FrameOf(picture, Pack565); }

Frame Frame888(const frontend::Picture& picture) {
  Frame frame =
      FrameOf(picture, [](uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; });
  frame.bitsPerPixel = 24;
  frame.redSize = frame.greenSize = frame.blueSize = 8;
  return frame;
}

bool ReadPng(const std::string& path, frontend::Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be set between the two libpng calls: it asks for conversion to three bytes a
  // pixel, and PNG_IMAGE_SIZE below is computed from it.
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  picture.width = static_cast<uint16_t>(image.width);
  picture.height = static_cast<uint16_t>(image.height);
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

std::string KeptPicturesFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "none";
  // Names of parameterised tests contain slashes, which would otherwise split the name into nested
  // folders.
  std::replace(name.begin(), name.end(), '/', '_');
  const std::string folder = ::testing::TempDir() + "zepa_kept_" + name;
  std::filesystem::create_directories(folder);
  return folder;
}

::testing::AssertionResult SameFrame(const Frame& actual, const Frame& expected,
                                     const std::string& name) {
  // Sizes come first, because the loops below index both frames by the actual one's width and
  // height.
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure()
           << "the picture is " << actual.width << " x " << actual.height << ", not "
           << expected.width << " x " << expected.height << KeepPictures(actual, expected, name);
  }
  int wrong = 0;
  std::ostringstream first;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      // The counter moves only for differing pixels, as || stops at equal ones. The first five are
      // described and the rest just counted: 8 wrong pixels give 5 descriptions and the count 8.
      if (actual.At(x, y) == expected.At(x, y) || wrong++ >= 5) continue;
      first << " (" << x << ", " << y << ") holds " << std::hex << std::uppercase << actual.At(x, y)
            << "h, not " << expected.At(x, y) << "h" << std::dec;
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << wrong << " pixels differ:" << first.str() << KeepPictures(actual, expected, name);
}

}  // namespace test_support

// The front end of the image import module: the name rules of LoadImage and what every loader
// shares, the read-only open and the fatal message.
#include "import/import.h"

#include <cstdio>

#include "host/files.h"
#include "host/keyboard.h"
#include "host/program.h"
#include "host/text_case.h"
#include "import/loader.h"
#include "svga/svga.h"

namespace import {
namespace {

enum class ImageKind { kNone, kBitmap, kIcon };

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// A name without any "." is a bitmap of that name with ".bmp" appended.
void AppendDefaultExtension(std::string& fileName) {
  if (Contains(fileName, ".")) return;
  fileName.erase(fileName.find_last_not_of(' ') + 1);
  fileName += ".bmp";
}

// A bitmap test comes first, so "a.ico.bmp" and "a.bmp.ico" are both bitmaps; the icon test
// looks at the name as the caller gave it.
ImageKind KindOfName(const std::string& fileName, bool iconName) {
  if (Contains(host::AsciiLower(fileName), ".bmp")) return ImageKind::kBitmap;
  return iconName ? ImageKind::kIcon : ImageKind::kNone;
}

}  // namespace

int16_t OpenImageFile(std::string_view fileName) { return host::OpenBinaryFile(fileName, true); }

void ShowFatalMessage(int16_t file, const std::string& text) {
  std::fprintf(stderr, "zepa: %s\n", text.c_str());
  svga::PrintText(0, 0, text, 15, 0);
  host::CloseFile(file);
  while (host::PollKey().empty()) {
  }
  svga::LeaveGraphics();
  host::EndAfterFailure();
}

void LoadImage(std::string& fileName, const int16_t& x, const int16_t& y) {
  const std::string lowered = host::AsciiLower(fileName);
  const bool iconName = Contains(lowered, ".cur") || Contains(lowered, ".ico");
  if (fileName.empty()) return;
  AppendDefaultExtension(fileName);
  const ImageKind kind = KindOfName(fileName, iconName);
  if (kind == ImageKind::kNone) return;

  const int16_t file = OpenImageFile(fileName);
  if (kind == ImageKind::kBitmap) {
    DrawBitmap(file, x, y);
  } else {
    DrawIcon(file, x, y);
  }
  host::CloseFile(file);
}

}  // namespace import

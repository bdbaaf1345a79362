/*
 * Puts the import module's verdict on a file into words and draws the file with the loader for its
 * kind. CheckPicture comes first: an empty reason is the sign to go on, and the kind it returns
 * picks the loader in DrawPicture.
 */
#include "programs/picture.h"

namespace programs {
namespace {

std::string ReasonOf(const import::ImageFacts& image) {
  switch (image.verdict) {
    case import::ImageVerdict::kDrawable:
      return "";
    case import::ImageVerdict::kNotAnImageName:
      return "Not a picture ZEPA reads";
    case import::ImageVerdict::kMissing:
      return "File not found";
    case import::ImageVerdict::kNotAFile:
      return "Not a file that can be read";
    case import::ImageVerdict::kTooLarge:
      return "File too large";
    case import::ImageVerdict::kDrawsNothing:
      return "Empty picture";
    // The one case without fixed words here: it leaves the switch, and the loader's message is
    // used.
    case import::ImageVerdict::kLoaderEnds:
      break;
  }
  // The host's words for a byte the file does not have.
  return image.message == "Illegal function call" ? "The file ends too early" : image.message;
}

}  // namespace

PictureFacts CheckPicture(const std::string& name) {
  const import::ImageFacts image = import::CheckImage(name);
  return PictureFacts{ReasonOf(image), image.type, image.width, image.height};
}

void DrawPicture(const std::string& fileName, PictureKind kind, int16_t x, int16_t y) {
  std::string name = fileName;
  switch (kind) {
    case PictureKind::kGif:
      import::LoadGif(name, x, y);
      break;
    case PictureKind::kPcx:
      import::LoadPcx(name, x, y);
      break;
    // Bitmaps come here, with whatever else is neither GIF nor PCX.
    default:
      import::LoadImage(name, x, y);
      break;
  }
}

}  // namespace programs

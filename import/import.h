// The image import module: its loaders draw image files onto the draw page at a screen
// position. Files are opened read-only and nothing is created: a missing file reads as an
// empty one. LoadImage, LoadPcx and LoadGif open, draw and close their file in one call and
// keep nothing; the GIF decoder's own operations keep one file open in a record the caller
// holds, so that its images can be drawn one call at a time.
//
// Each loader has its name rule: a name without the loader's extension may get it appended,
// and the caller's variable then keeps the new name. A file a loader cannot take ends the
// program with the loader's message at the top left of the screen (and as one line
// "zepa: MESSAGE" on standard error), after a key, with exit status 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace import {

// Windows bitmaps (BMP) and icons and cursors (ICO, CUR), drawn row by row straight from the
// file with the driver's row converters, the top-left pixel at (x, y).
//
// Name rule: a name without any "." gets ".bmp" appended (trailing blanks removed first).
// Then names holding ".bmp" are bitmaps, else names that held ".ico" or ".cur" as given are
// icons or cursors; any other name draws nothing. Extensions count in either letter case.
//
// Depths 1, 4, 8 and 24 are drawn (24 not in the 8-bit format); in the 8-bit format the file's
// colour table is written to the DAC. A bitmap with a bad signature or compression, or an icon
// file of another type, ends the program with "Unknown type.". Icons and cursors show their
// XOR bitmap. File positions are 32-bit: an image offset or pixel data offset that puts a
// position read at 0 or below ends the program with the host's fatal "Bad record number"; a
// position past the end of the file reads as zeros.
void LoadImage(std::string& fileName, const int16_t& x, const int16_t& y);

// PCX images of 8 bits per pixel and plane: one plane of palette indices with the 256-colour
// palette in the file's last 768 bytes, or three planes of red, green and blue, drawn with the
// top-left pixel at (x, y). Each row is bytes-per-line pixels wide, padding included.
//
// Name rule: a name without any "." gets ".PCX" appended. An empty file draws nothing. A first
// byte other than 0Ah ends the program with "Unknown type.", a depth other than 8 with "Not
// an 8 bit image.". In the 8-bit format the palette goes to the DAC (each byte divided by
// 4.05, so 255 gives 62) and a three-plane image shows its blue byte as the index; a file
// shorter than 768 bytes has no palette and leaves the DAC as it was. Another count of planes
// or a bytes-per-line of 0 or less draws nothing; data missing at the end decodes as zeros.
void LoadPcx(std::string& fileName, const int16_t& x, const int16_t& y);

// ----- The name rules, for a caller that checks a file before a loader opens it

// The name LoadImage opens for fileName; "" when it opens nothing (an empty name, or one
// that holds none of ".bmp", ".ico" and ".cur" once ".bmp" has been added).
std::string ImageFileName(const std::string& fileName);
// The names LoadPcx and OpenGif open for fileName.
std::string PcxFileName(const std::string& fileName);
std::string GifFileName(const std::string& fileName);

// ----- Checking a file before a loader draws it

enum class ImageType { kBitmap, kIcon, kPcx, kGif };

enum class ImageVerdict {
  kDrawable,
  kNotAnImageName,  // the bitmap loader's name rule gives no name to open
  kMissing,
  kNotAFile,        // a folder or another file that is not a regular one
  kTooLarge,        // more than 64 MiB
  kLoaderEnds,      // the loader would end the program: message is its message
  kDrawsNothing,    // the loader would draw no pixel of a picture of its own
};

struct ImageFacts {
  ImageVerdict verdict = ImageVerdict::kDrawable;
  std::string message;  // for kLoaderEnds: the message the program would end with
  ImageType type = ImageType::kBitmap;
  int32_t width = 0, height = 0;  // of what the loader draws
};

// The loader is chosen by the name's extension, in any letter case: ".gif" is LoadGif's,
// ".pcx" LoadPcx's, any other LoadImage's. The file is read by that loader's own format code
// as the loader would read it (every row position of a bitmap, the blocks up to a GIF's first
// image and all its codes), without drawing and without ending the program; a file found
// drawable is drawn by its loader without the loader ending the program.
ImageFacts CheckImage(const std::string& fileName);

// ----- GIF

// One open GIF file. A fresh record is all zeros; CloseGif makes it all zeros again.
struct GifDecoder {
  int16_t file = 0;
  uint16_t screenWidth = 0;  // the logical screen
  uint16_t screenHeight = 0;
  int16_t backgroundIndex = 0;
  int16_t noGlobalTable = 0;  // -1 when the file has no global colour table
  int16_t colourCount = 0;    // entries of the global table, 2 to 256
  // Red, green, blue triples of the global table; the rest of a shorter one is blanks.
  std::array<uint8_t, 768> globalTable{};
  // 1: a DecodeGif call after the trailer starts again at the first image. The module never
  // sets it.
  int16_t repeat = 0;
  int32_t startPosition = 0;   // 1-based file position of the first block
  int32_t resumePosition = 0;  // where the next DecodeGif call reads on
  int16_t endReached = 0;      // 1 once a call met the trailer
};

// Draws the first image of the file at (x, y) with the logical screen's background behind it:
// OpenGif, DecodeGif and CloseGif on a fresh record.
void LoadGif(std::string& fileName, const int16_t& x, const int16_t& y);

// Opens the file read-only and reads its header, logical screen and global colour table; in
// the 8-bit format that table goes to the DAC (each byte divided by 4). Name rule: ".GIF" is
// appended unless the name ends in ".GIF" in any letter case.
void OpenGif(std::string& fileName, GifDecoder& record);

// Draws the next image of the open file, the logical screen's top-left corner at (x, y); the
// first call fills the logical screen with the background colour first. A transparent colour
// from the image's graphic control extension leaves those pixels as they are; afterwards no
// colour is transparent. Rows and columns off the screen are not drawn; an image of any size
// up to 65535 × 65535 is decoded. After the trailer every further call returns at once unless
// the repeat flag is 1.
//
// A block of an unknown type not followed by 0 ends the program with "GIF Decode Error:
// Terminator block not found(Block type:XX) pos: N" (the byte found in hexadecimal, the
// 1-based position after it), after a key, with status 1. A file that ends early, or a data
// sub-block of size 0 while codes are still expected, is the host's fatal "Illegal function
// call". A bad code, or a minimum code size of 12 or more, ends the image quietly; the next
// call reads on after the image's data.
void DecodeGif(const int16_t& x, const int16_t& y, GifDecoder& record);

// Closes the file and clears the record.
void CloseGif(GifDecoder& record);

// The delay, in hundredths of a second, that the graphic control extension before the image
// the next DecodeGif call draws asks for; 0 when there is none (also when no image comes).
// Reads ahead with DecodeGif's own block reader, without changing the record, and never ends
// the program.
int16_t NextGifDelay(const GifDecoder& record);

// What the next DecodeGif call will draw, read ahead as NextGifDelay reads.
struct GifFrame {
  bool image = false;  // false: the trailer, a bad block or the end of the file comes first
  int16_t delay = 0;   // hundredths of a second
  uint8_t disposal = 0;  // after the delay: 0, 1 leave the image, 2 background, 3 what was there
  uint16_t left = 0, top = 0, width = 0, height = 0;  // on the logical screen
  int32_t loops = -1;  // a NETSCAPE2.0 loop count met on the way (0: for ever); -1 when none
};
GifFrame NextGifFrame(const GifDecoder& record);

// Fills the rectangle of the logical screen (drawn with its top-left corner at (x, y)) with
// the background colour, as the first DecodeGif call fills the whole logical screen.
void FillGifBackground(const int16_t& x, const int16_t& y, const GifDecoder& record,
                       uint16_t left, uint16_t top, uint16_t width, uint16_t height);

}  // namespace import

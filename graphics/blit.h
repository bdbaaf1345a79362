// Moving pixel values between memory and the screen, the row converters that turn decoded
// image data into pixel values of the current mode, and image buffers.
//
// Image buffer: 16-bit width - 1, 16-bit height - 1 (little-endian), then the pixel values of
// the current mode, rows top to bottom, no padding. Conversion tables hold 4 bytes per entry,
// the pixel value in the low bytes.
#pragma once

#include <cstdint>

namespace graphics {

// A negative value turns transparency off; 15- and 16-bit modes store the packed pixel value,
// the other depths the value unchanged.
void SetTransparentColour(uint32_t colour);

// Draws an image buffer with its top left at (x, y), clipped to the clip rectangle, skipping
// pixels equal to the transparent colour.
void PutImage(int16_t x, int16_t y, const uint8_t* image);
// Draws an image buffer at most 64 pixels wide like PutImage, but of each row only the pixels
// whose bit is set in the row's word of shown (bit 0 the leftmost): the transparent pixels of a
// picture drawn often, found once.
void PutImageShown(int16_t x, int16_t y, const uint8_t* image, const uint64_t* shown);
// Copies the rectangle (corners inclusive, any order) into an image buffer of
// ImageBufferSize bytes. Only on-screen pixels are read; their places elsewhere keep their
// old bytes. Nothing at all when the rectangle ends left of or above the screen.
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer);
// Pixel k of the row goes to (x1 + k, y) for the ordered x1..x2.
void PutSpan(int16_t y, int16_t x1, int16_t x2, const uint8_t* pixels);
// Reads pixels x1..x2 (either order) of row y, clipped to the screen like GetImage.
void GetSpan(int16_t y, int16_t x1, int16_t x2, uint8_t* pixels);

// count source pixels of blue, green, red to pixel values; nothing in 8-bit modes. Callers
// keep one readable byte after the last source pixel: the converter may read each source
// pixel as 4 bytes (this implementation reads no byte past the last source pixel).
void ConvertRgbRow(uint8_t* destination, const uint8_t* source, uint16_t count);
// count index bytes through the table (256 entries); nothing in 8-bit modes.
void MapIndexRow(const uint8_t* table, uint8_t* destination, const uint8_t* source, uint16_t count);
// count 4-bit indices, high nibble first, through the table (16 entries); count / 2 source
// bytes are read, so an odd count leaves out the last pixel. 8-bit modes store the index.
void MapNibbleRow(const uint8_t* table, uint8_t* destination, const uint8_t* source,
                  uint16_t count);

// value rotated left by count mod 16 bits.
uint16_t RotateLeft16(uint16_t value, uint16_t count);
// width × height × bytes per pixel + 4; FFFFFFFFh when that does not fit in 32 bits.
uint32_t ImageBufferSize(uint16_t width, uint16_t height);
// Mixes the second image into the first: each pixel of the first whose bytes are not all
// zero has each of its colour bytes (at most three) b1 set to b2 + (b1 - b2) × level / 256,
// rounded toward zero and limited to 0-255, where b2 is the second image's byte at the same
// place. Covers the pixels both headers hold.
void BlendImage(uint16_t level, uint8_t* first, const uint8_t* second);

}  // namespace graphics

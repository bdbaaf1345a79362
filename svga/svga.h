// Mode selection: turns a width, height and depth into a VESA mode by probing the BIOS, sets it
// or ends the program with a message; returns to text mode; prints text on the graphics screen.
// Like the shell's own procedures these take their arguments by reference: they read the
// caller's variables and may write them (FindAndSetMode writes -1 into an unsupported depth).
#pragma once

#include <cstdint>
#include <string>

namespace svga {

// Searches VBE modes 100h..400h for width × height at bits per pixel and sets the lowest match
// (320 × 200 × 8 falls back to mode 13h). Ends the program when VBE is missing or nothing
// matches.
void FindAndSetMode(const int16_t& width, const int16_t& height, int16_t& bits);

// The resolution entries: FindAndSetMode with their geometry, then the 8 × 8 font for the three
// low 320-wide modes and the 8 × 16 font for the rest.
void Mode1024x768(int16_t& bits);
void Mode1152x864(int16_t& bits);
void Mode1280x1024(int16_t& bits);
void Mode1280x960(int16_t& bits);
void Mode1600x1200(int16_t& bits);
void Mode1920x1080(int16_t& bits);
void Mode1920x1200(int16_t& bits);
void Mode1920x1440(int16_t& bits);
void Mode2048x1536(int16_t& bits);
void Mode320x200(int16_t& bits);
void Mode320x240(int16_t& bits);
void Mode320x400(int16_t& bits);
void Mode320x480(int16_t& bits);
void Mode400x300(int16_t& bits);
void Mode512x384(int16_t& bits);
void Mode640x350(int16_t& bits);
void Mode640x400(int16_t& bits);
void Mode640x480(int16_t& bits);
void Mode720x480(int16_t& bits);
void Mode720x576(int16_t& bits);
void Mode800x600(int16_t& bits);

// 8 -> 0, 15 -> 1, 16 -> 2, 24 -> 4, 32 -> 3: stores the code and hands it to the driver;
// any other value changes nothing.
void SetPixelFormatForBits(const int16_t& bits);
int16_t GetPixelFormat();

// Removes the pointer-event routine and returns to a cleared 80 × 25 text screen.
void LeaveGraphics();

// "640x480 16 Bits (111h)" for the index-th usable VBE mode (from 0), or "" past the last.
std::string DescribeMode(const int16_t& index);

// Draws the text with its first glyph cell's top left at (x, y); a zero byte ends it.
// background -1 draws no background.
void PrintText(const int16_t& x, const int16_t& y, const std::string& text, const uint32_t& colour,
               const uint32_t& background);

// Image buffers kept in the storage of an array, from its element 0 on.
void GetImageArray(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2,
                   void* array);
void PutImageArray(const int16_t& x, const int16_t& y, const void* array);

}  // namespace svga

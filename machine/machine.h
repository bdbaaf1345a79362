// The emulated PC: video card with VESA BIOS extension, VGA DAC and text screen, mouse driver,
// BIOS keyboard buffer, timer and clock, I/O ports. One instance, single-threaded.
//
// The system above calls these typed services the way it would call the BIOS and the drivers;
// a front end (window or headless) feeds input, keeps time and shows the display.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

// ---------------------------------------------------------------------------------------------
// Configuration

// One entry of the card's VBE mode list.
struct VbeMode {
  uint16_t number = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bitsPerPixel = 0;
  uint8_t redSize = 0;  // mask sizes; 0 in palette modes
  uint8_t greenSize = 0;
  uint8_t blueSize = 0;
  uint8_t memoryModel = 0;  // 3 planar, 4 packed pixel, 6 direct colour
};

struct MachineConfig {
  bool hasVbe = true;
  std::vector<VbeMode> modes;   // filled with DefaultModes() by default
  uint16_t granularityKB = 64;  // window granularity the card reports
  uint32_t vramBytes = 8u << 20;
  MachineConfig();
};

// The card's default list: 640 × 480 in 8, 15, 16, 24 and 32 bits and other common
// resolutions; no 320 × 200 × 8 mode.
std::vector<VbeMode> DefaultModes();

// Parses a mode list such as "111:640x480x16:565,101:640x480x8" (hex mode number, geometry,
// optional red/green/blue mask sizes). On failure returns false and sets error.
bool ParseModeList(std::string_view text, std::vector<VbeMode>& modes, std::string& error);

// Whether a granularity in KB is one the card can report (1, 2, 4, 8, 16, 32 or 64).
bool IsValidGranularity(int kb);

// Turns the machine on afresh with this configuration: every device back to its power-on
// state, text mode 03h, the standard VGA palette, an empty keyboard buffer, time 0. The front
// end and the console echo are the machine's surroundings and stay as they were.
void PowerOn(const MachineConfig& config);

// Thrown to end the program: EndProgram, fatal errors, a closed window, a spent input script.
// main() catches it and exits with the status.
struct Halt {
  int status;
};

// ---------------------------------------------------------------------------------------------
// Video BIOS and VESA BIOS extension. Return values are the AX a real BIOS would give
// (004Fh for success of a VBE function, 014Fh for failure).

uint16_t VbeControllerInfo(uint8_t* block256);           // 4F00h: fills "VESA", version, memory
uint16_t VbeModeInfo(uint16_t mode, uint8_t* block256);  // 4F01h: the mode information block
uint16_t VbeSetMode(uint16_t mode);                      // 4F02h: VBE mode or a standard mode
uint16_t VbeCurrentMode();                               // 4F03h: BX of the answer
void VbeSetWindow(uint8_t window, uint16_t position);    // 4F05h BH=0: window 0 (A) or 1 (B)
uint16_t VbeGetWindow(uint8_t window);                   // 4F05h BH=1
void VbeSetDisplayStart(uint16_t column, uint16_t row);  // 4F07h BL=0
void SetStandardMode(uint8_t mode);                      // INT 10h AH=00h: 01h, 03h, 12h, 13h
uint8_t StandardMode();                                  // INT 10h AH=0Fh: AL; FFh in a VBE mode

struct FontTable {
  const uint8_t* glyphs = nullptr;  // 256 glyphs of height bytes each, code page 437 order
  uint16_t height = 0;
};
FontTable RomFont(uint8_t request);  // INT 10h AX=1130h, BH = 02h (8×14), 03h (8×8), 06h (8×16)

// The 64 KB window at segment A000h over VRAM, at window A's position. Writing through the
// pointer is how the driver draws; asking for it for writing marks the display changed.
uint8_t* VideoWindow();
const uint8_t* VideoWindowForRead();
constexpr uint32_t kWindowBytes = 0x10000;

// ---------------------------------------------------------------------------------------------
// What the display shows, for the front ends.

struct TextScreen {
  uint8_t columns = 80;
  uint8_t rows = 25;
  std::array<uint16_t, 80 * 25> cells{};  // character in the low byte, attribute in the high byte
  uint8_t cursorColumn = 0;
  uint8_t cursorRow = 0;
};

struct Display {
  bool graphics = false;  // false: the text screen is shown
  bool planar = false;    // mode 12h: shown as black, the system never draws in it
  uint16_t width = 0;     // graphics geometry of the current mode
  uint16_t height = 0;
  uint16_t bytesPerLine = 0;
  uint8_t bitsPerPixel = 0;
  uint8_t redSize = 0, greenSize = 0, blueSize = 0;
  uint32_t startOffset = 0;  // byte offset of the display start in VRAM, at most vramBytes
  const uint8_t* vram = nullptr;
  uint32_t vramBytes = 0;
  const std::array<uint8_t, 768>* dac = nullptr;  // 6-bit red, green, blue per entry
  const TextScreen* text = nullptr;
};
Display CurrentDisplay();

// True once after any change to VRAM, DAC, mode, display start or text screen.
bool TakeDisplayChanged();

// ---------------------------------------------------------------------------------------------
// Text console (DOS output on the text screen): writes at the cursor with attribute 07h,
// wrapping at the line end and scrolling at the bottom. CR returns to the line start, LF starts
// a new line (so both "\r\n" and "\n" end a line), backspace moves back without erasing. With
// echo on (headless), every byte also goes to standard output.

void ConsoleWrite(std::string_view bytes);
void SetConsoleEcho(bool on);
void ClearTextScreen();
const TextScreen& Text();

// Direct writes to the text screen, as a program drawing its own screen makes them: one cell
// (character in the low byte, attribute in the high byte) and the cursor. Positions off the
// screen are dropped.
void PutTextCell(uint8_t column, uint8_t row, uint16_t cell);
void SetTextCursor(uint8_t column, uint8_t row);

// With echo on, the bytes go to standard output only: a program's own output, which reaches
// the screen by other means.
void EchoConsole(std::string_view bytes);

// Code page 437, the character set of the text screen and the ROM fonts. The Unicode character
// a code shows: the graphic symbols for 01h to 1Fh and 7Fh, a blank for 00h.
char32_t Cp437ToUnicode(uint8_t code);
// The code for a Unicode character, or -1 when it has none.
int UnicodeToCp437(char32_t character);

// ---------------------------------------------------------------------------------------------
// I/O ports: VGA DAC (3C7h read index, 3C8h write index, 3C9h data, three 6-bit values per
// entry), input status 3DAh (bit 3 vertical retrace, following machine time), timer
// channel 2 at 42h (count written and read as low byte, then high byte; 43h commands: B6h
// before a new count, 80h latches the count) and the speaker gate at 61h (bits 0 and 1).
// Ports nothing answers read as FFh.

void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

// The tone the speaker plays now: timer channel 2's square wave while port 61h has bits 0 and 1
// set, in hertz; 0 when silent.
double SpeakerHertz();

// ---------------------------------------------------------------------------------------------
// Mouse driver (INT 33h).

// The event routine interface: AX event mask, BX buttons, CX x, DX y.
using MouseEventRoutine = void (*)(uint16_t events, uint16_t buttons, int16_t x, int16_t y);

enum MouseEvent : uint16_t {
  kMouseMoved = 0x01,
  kLeftPressed = 0x02,
  kLeftReleased = 0x04,
  kRightPressed = 0x08,
  kRightReleased = 0x10,
  kMiddlePressed = 0x20,
  kMiddleReleased = 0x40,
};

void MouseGetState(int16_t& x, int16_t& y, uint16_t& buttons);        // function 0003h
void MouseSetPosition(int16_t x, int16_t y);                          // function 0004h
void MouseSetHorizontalLimits(int16_t minimum, int16_t maximum);      // function 0007h
void MouseSetVerticalLimits(int16_t minimum, int16_t maximum);        // function 0008h
void MouseSetEventRoutine(uint16_t mask, MouseEventRoutine routine);  // function 000Ch
void MouseSetSensitivity(uint16_t horizontal, uint16_t vertical, uint16_t threshold);     // 001Ah
void MouseGetSensitivity(uint16_t& horizontal, uint16_t& vertical, uint16_t& threshold);  // 001Bh

struct MouseLimits {
  int16_t minX, maxX, minY, maxY;
};
MouseLimits MouseGetLimits();

// Front end input: the pointer is at (x, y) (clamped to the limits) with these buttons
// (bit 0 left, bit 1 right, bit 2 middle). Calls the event routine when an event in its mask
// happened.
void MouseReport(int16_t x, int16_t y, uint16_t buttons);

// ---------------------------------------------------------------------------------------------
// Keyboard: the BIOS buffer of 16 entries, each scan code << 8 | character. An extended key
// has character 0.

constexpr int kKeyBufferEntries = 16;
bool PushKey(uint16_t code);  // false when the buffer is full (the key is lost, as on a PC)
bool KeyWaiting();
uint16_t ReadKey();  // removes and returns the oldest key; 0 when none is waiting

// ---------------------------------------------------------------------------------------------
// Timer and clock.

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Real time follows the host's steady clock (window); virtual time only moves when told
// (headless, tests). Virtual is the power-on default.
void UseHostClock(bool on);
uint64_t NowMicros();                      // machine time since power-on
void AdvanceMicros(uint64_t micros);       // virtual time only
void SetClock(const DateTime& atPowerOn);  // date and time of day at machine time 0
DateTime Now();                            // date and time of day now
uint32_t TimerTicks();                     // ticks of 1/18.2 s since power-on
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

// ---------------------------------------------------------------------------------------------
// The front end's event pump. The host's polling and waiting calls run it.

struct WaitRequest {
  uint64_t untilMicros = UINT64_MAX;  // machine time at which the wait ends
  bool endOnKey = false;              // a key in the buffer ends it (and stays there)
  std::function<bool()> finished;     // when set: the wait ends once this returns true
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // One poll: deliver due input, keep time, present the display if it changed.
  virtual void Pump() = 0;
  // Wait as the request says, staying responsive.
  virtual void Wait(const WaitRequest& request) = 0;
};

// The front end in use, or nullptr (tests): then Pump advances virtual time by 1 ms, and Wait
// polls finished() once a millisecond (virtual time moving on by as much) until it is true, or
// jumps virtual time to untilMicros, or (a wait that only a key can end, none waiting) throws
// Halt{124} as a spent input script does. A key waiting ends an endOnKey wait at once.
void SetFrontEnd(FrontEnd* frontEnd);
void Pump();
void Wait(const WaitRequest& request);

}  // namespace machine

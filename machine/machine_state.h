// The emulated PC's state: one record holding every device, and the one instance of it.
// Internal to the machine; the rest of the system sees only the device headers.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "machine/clock.h"
#include "machine/fresh_memory.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/mode_list.h"
#include "machine/mouse_driver.h"
#include "machine/ports.h"
#include "machine/power.h"
#include "machine/text_screen.h"
#include "machine/timer.h"
#include "machine/vbe_blocks.h"
#include "machine/video_card.h"

namespace machine {

// Hands out memory that is already zero, fresh from the system, so elements are left as they
// come.
template <typename T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <typename U>
  explicit ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(size_t count) {
    void* memory = TakeFreshMemory(count * sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, size_t count) { GiveBackFreshMemory(memory, count * sizeof(T)); }
  template <typename U>
  void construct(U*) {}
  bool operator==(const ZeroedAllocator&) const = default;
};

using Vram = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

struct VideoCard {
  Vram vram;  // config.vramBytes plus a 64 KB guard
  // The part of vram that may hold non-zero bytes since it was last cleared: every window
  // mapped and every page shown since then. Empty when both are equal.
  uint64_t touchedFrom = 0, touchedTo = 0;
  std::vector<uint8_t> scratch;  // 64 KB behind a window past the end of VRAM
  uint16_t mode = 0x03;          // VBE mode number, or the standard mode
  VideoGeometry geometry;
  std::array<uint16_t, 2> windowPosition{};  // windows A and B, in granularity units
  uint8_t* windowA = nullptr;                // where A000h:0000h points now
  uint32_t startOffset = 0;
  bool displayChanged = true;
};

struct Dac {
  std::array<uint8_t, 768> entries{};
  uint8_t writeIndex = 0, writeComponent = 0;
  uint8_t readIndex = 0, readComponent = 0;
};

// Channel 0 of the programmable interval timer and the routine its interrupt calls.
struct Timer0 {
  uint32_t reload = 0x10000;
  uint64_t nextInterruptTick = 0x10000;  // timer tick at which the next period ends
  uint16_t pendingLowByte = 0;
  bool highByteNext = false;
  TimerRoutine routine = nullptr;
  bool inInterrupt = false;
  uint64_t interruptMicros = 0;  // machine time of the interrupt being delivered
};

// Channel 2 of the programmable interval timer and the speaker it drives through port 61h.
struct Timer2 {
  uint32_t reload = 0x10000;    // a programmed count of 0 means 65536
  uint64_t loadTick = 0;        // timer tick at which the count was loaded
  uint16_t pendingLowByte = 0;  // low byte of a count being written
  bool highByteNext = false;    // the low/high byte flip-flop of port 42h
  bool latched = false;
  uint16_t latchedCount = 0;
  uint8_t port61 = 0;
};

struct SpeakerLog {
  double hertz = 0;  // the tone last logged
  std::deque<SpeakerChange> changes;
};

struct MouseDriver {
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  MouseLimits limits{0, 639, 0, 479};
  uint16_t eventMask = 0;
  MouseEventRoutine routine = nullptr;
  int16_t wheel = 0;  // notches turned since the last MouseTakeWheel, away from the user positive
  uint16_t horizontalSpeed = 50, verticalSpeed = 50, doubleSpeedThreshold = 64;
};

struct KeyBuffer {
  std::array<uint16_t, kKeyBufferEntries> codes{};
  int head = 0;  // the oldest entry
  int count = 0;
  uint8_t shiftFlags = 0;  // ShiftFlag bits
  uint32_t presses = 0;    // every PushKey, lost or not
};

struct Clock {
  bool host = false;
  uint64_t baseMicros = 0;  // machine time when the host clock was taken up, or virtual time
  std::chrono::steady_clock::time_point hostBase{};
  DateTime atPowerOn{};
};

// Settings of the machine's surroundings rather than its devices; they survive PowerOn.
struct Wiring {
  FrontEnd* frontEnd = nullptr;
  bool consoleEcho = false;
  std::function<void(uint16_t)> keyObserver;  // ObserveKeys
  int closeTakers = 0;         // CloseRequestsTaken living
  bool closeRequested = false;  // a close a taker has not taken yet
};

struct Machine {
  MachineConfig config;
  VideoCard video;
  Dac dac;
  TextScreen text;
  Timer0 timer0;
  Timer2 timer2;
  SpeakerLog speaker;
  uint8_t printerData = 0;  // the printer port's data register, 378h
  MouseDriver mouse;
  KeyBuffer keys;
  Clock clock;
  std::string pasted;  // pasted text the running program has not been given yet
  Wiring wiring;
};

extern Machine theMachine;

// Internal steps shared between the machine's files.
void MarkDisplayChanged();
void ResetVideo();           // power-on state of the card: mode 03h, VGA palette
void LoadStandardPalette();  // the VGA's 256-colour power-on palette into the DAC
void DacOut(uint16_t port, uint8_t value);
uint8_t DacIn(uint16_t port);
uint64_t TimerTick();  // ticks of the 1,193,182 Hz timer clock since power-on, at DeviceMicros
// The machine time devices see: that of the timer interrupt being delivered, else now.
uint64_t DeviceMicros();
void DeliverTimerInterrupts(uint64_t untilMicros);  // every interrupt due by then
void WriteTimer0(uint8_t value);                    // port 40h
// A byte written to a channel's count port, low byte first: true once the high byte has made
// the count whole, reload then holding it (a count of 0 is 65536).
bool TakeCountByte(uint8_t value, uint16_t& pendingLowByte, bool& highByteNext, uint32_t& reload);
void Timer0Command();  // 43h with channel 0 selected
void LogSpeaker();     // after a write that may have changed the speaker's tone
uint32_t LineBytes(uint16_t width, uint8_t bitsPerPixel);  // one plane's line in planar modes

}  // namespace machine

// A session in the window written down as an input script that the headless machine replays
// (zepa --headless --input FILE): keys as the machine received them ("bios CODE FLAGS"), the
// mouse in machine pixels ("move", "down", "up", "wheel"), the machine time between them as
// "wait"s, a "shot" for every screenshot taken, and one more at the end.
//
// Lines are kept in memory and written out at every wait longer than a second and at the end,
// so that recording costs the window nothing and a session that ends by a signal leaves a
// script that is whole up to its last action. A file that cannot be written is said once
// (Failed) and the recording stops; the session goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace frontend {

class InputRecording {
 public:
  InputRecording() = default;
  InputRecording(const InputRecording&) = delete;
  InputRecording& operator=(const InputRecording&) = delete;
  ~InputRecording();

  // Creates path and writes its first line, header (a comment); machine time starts at
  // startMicros. False when the file cannot be made.
  bool Open(const std::string& path, std::string_view header, uint64_t startMicros);
  bool IsOpen() const { return fd_ >= 0; }

  void Key(uint16_t code, uint8_t shiftFlags, uint64_t nowMicros);
  // The pointer at (x, y) with these buttons (bit 0 left, 1 right, 2 middle): a move when the
  // position changed, then a down or up for each button that changed.
  void Mouse(int16_t x, int16_t y, uint16_t buttons, uint64_t nowMicros);
  void Wheel(int16_t notches, uint64_t nowMicros);
  void Shot(std::string_view name, uint64_t nowMicros);

  // The wait up to now, the shot at the end (endShot) and the rest of the lines; the file is
  // closed. False when something could not be written.
  bool Close(std::string_view endShot, uint64_t nowMicros);

  // True once, after a write failed: the caller says so.
  bool TakeFailure();

 private:
  void Add(std::string_view line, uint64_t nowMicros);
  void WriteOut();

  int fd_ = -1;
  std::string pending_;         // lines not written yet
  uint64_t writtenMicros_ = 0;  // machine time the waits so far reach
  int16_t x_ = -1, y_ = -1;     // the pointer as last written
  uint16_t buttons_ = 0;
  bool failed_ = false;
  bool failureTold_ = false;
};

}  // namespace frontend

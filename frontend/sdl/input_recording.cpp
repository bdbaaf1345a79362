/*
 * Turns input events into script lines gathered in pending_ and writes them to a file descriptor
 * in batches. Key, Mouse, Wheel and Shot format a line and pass it to Add, which puts the elapsed
 * time in front and calls WriteOut before a long wait. Open has to succeed first, since Add drops
 * lines while there is no descriptor. The first failed write sets failed_, which stops further
 * output and is reported by Close and TakeFailure.
 */
#include "frontend/sdl/input_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace frontend {

namespace {

// A wait longer than this writes out what came before it.
constexpr uint64_t kWriteOutAfterMicros = 1000000;

constexpr const char* kButtonNames[] = {"left", "right", "middle"};

}  // namespace

InputRecording::~InputRecording() {
  if (fd_ >= 0) close(fd_);
}

bool InputRecording::Open(const std::string& path, std::string_view header, uint64_t startMicros) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  writtenMicros_ = startMicros;
  pending_ = "# ";
  pending_ += header;
  pending_ += '\n';
  WriteOut();
  return !failed_;
}

void InputRecording::Key(uint16_t code, uint8_t shiftFlags, uint64_t nowMicros) {
  char line[32];
  std::snprintf(line, sizeof line, "bios %04X %02X", code, shiftFlags);
  Add(line, nowMicros);
}

void InputRecording::Mouse(int16_t x, int16_t y, uint16_t buttons, uint64_t nowMicros) {
  if (x != x_ || y != y_) {
    char line[32];
    std::snprintf(line, sizeof line, "move %d %d", x, y);
    Add(line, nowMicros);
    x_ = x;
    y_ = y;
  }
  for (int button = 0; button < 3; ++button) {
    const uint16_t bit = static_cast<uint16_t>(1 << button);
    // XOR leaves the bits that differ from the last call: going from 1 to 2 gives "up left", then
    // "down right".
    if ((buttons ^ buttons_) & bit) {
      Add(std::string(buttons & bit ? "down " : "up ") + kButtonNames[button], nowMicros);
    }
  }
  buttons_ = buttons;
}

void InputRecording::Wheel(int16_t notches, uint64_t nowMicros) {
  Add("wheel " + std::to_string(notches), nowMicros);
}

void InputRecording::Shot(std::string_view name, uint64_t nowMicros) {
  Add("shot " + std::string(name), nowMicros);
}

bool InputRecording::Close(std::string_view endShot, uint64_t nowMicros) {
  if (fd_ < 0) return false;
  Shot(endShot, nowMicros);
  WriteOut();
  const bool closed = close(fd_) == 0;
  // Keeps the destructor from closing the descriptor again.
  fd_ = -1;
  return closed && !failed_;
}

bool InputRecording::TakeFailure() {
  if (!failed_ || failureTold_) return false;
  failureTold_ = true;
  return true;
}

// Each line comes after the wait that brings machine time to it, in whole milliseconds; what
// is left over counts towards the next wait.
void InputRecording::Add(std::string_view line, uint64_t nowMicros) {
  if (fd_ < 0 || failed_) return;
  if (nowMicros >= writtenMicros_ + 1000) {
    const uint64_t milliseconds = (nowMicros - writtenMicros_) / 1000;
    if (milliseconds * 1000 > kWriteOutAfterMicros) WriteOut();
    pending_ += "wait " + std::to_string(milliseconds) + '\n';
    // Advances by the whole milliseconds only, so rounding never adds up: from 5000 to 7600 the
    // wait is 2, this becomes 7000, and 600 carries over.
    writtenMicros_ += milliseconds * 1000;
  }
  pending_ += line;
  pending_ += '\n';
}

void InputRecording::WriteOut() {
  size_t written = 0;
  while (!failed_ && written < pending_.size()) {
    // write may take only part of the data, so the loop goes on from what was accepted.
    const ssize_t length = write(fd_, pending_.data() + written, pending_.size() - written);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) failed_ = true;
    if (length > 0) written += static_cast<size_t>(length);
  }
  pending_.clear();
}

}  // namespace frontend

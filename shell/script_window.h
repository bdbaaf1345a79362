// The script window: a window titled with a script file's name in which the file's commands
// are carried out one after another, in one go, without looking at the mouse or the keyboard.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// The state of one run, reset when RunScript starts.
struct ScriptState {
  std::string scriptItem;  // the text item read last: a command word or PRINT's or PLAY's text
  int16_t lineOffset = 0;  // of the next printed line from the top of the text area, in pixels
};

// Draws the window DrawWindow(50, 50, 550, 400, fileName) with its black, white-framed text
// area, then reads the file's items (host/files.h) and carries out each command word, in any
// case:
//   PRINT text      the text in MakeColour(0, 0, 200) without background, lines 15 pixels apart
//                   from y = 74, with no wrapping or scrolling;
//   CLS             clears the text area; printing starts at its top again;
//   SLEEP n         WaitOrKey(n);
//   PLAY music      PlayMusic(music);
//   SOUND hz, ticks PlayTone(hz, ticks);
//   OUT port, n, v  WritePort(port, v), the middle number read and not used.
// Any other item is skipped. The command tests are made one after another on the item read
// last, so a PRINT whose text is a command word later in that list also carries it out. The
// pointer is hidden throughout; the window stays when the file has ended. Failures are the
// host's fatal errors: "File not found", "Path not found", "Input past end of file",
// "Overflow", "Illegal function call".
void RunScript(const std::string& fileName);

}  // namespace shell

/*
 * Ends the program by throwing machine::Halt with the exit status, so the stack unwinds to the
 * handler instead of the process exiting on the spot. The orderly ends share EndWithStatus, which
 * silences the speaker and closes the files before the throw. FatalError does the same work in its
 * own order, with the report and the wait for a key in between.
 */
#include "host/program.h"

#include <cstdio>
#include <string>

#include "host/console.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "host/sound.h"
#include "host/text_case.h"
#include "machine/end_signals.h"
#include "machine/power.h"
#include "machine/text_screen.h"

namespace host {
namespace {

// CRC-16/CCITT, polynomial 1021h, start value FFFFh, most significant bit first.
uint16_t Crc16(std::string_view bytes) {
  uint16_t crc = 0xFFFF;
  for (unsigned char byte : bytes) {
    // The byte enters at the top, since bits leave from bit 15; each 1 that leaves folds the
    // polynomial in.
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

// "shell/desktop.cpp" of a caller's full source path; the file name alone when it has no folder.
std::string_view FolderAndFile(std::string_view path) {
  const size_t slash = path.rfind('/');
  // A slash at 0 has to stop here: slash - 1 would wrap round and the search would find the same
  // slash again.
  if (slash == std::string_view::npos || slash == 0) return path;
  const size_t folder = path.rfind('/', slash - 1);
  return folder == std::string_view::npos ? path : path.substr(folder + 1);
}

// "shell/desktop.cpp" gives "SHELL" and three blanks; without a folder, "main.cpp" gives "MAIN"
// and four. Longer names are cut to eight characters.
std::string ModuleName(std::string_view folderAndFile) {
  const size_t slash = folderAndFile.find('/');
  std::string_view name = folderAndFile.substr(0, slash);
  if (slash == std::string_view::npos) name = name.substr(0, name.find('.'));
  std::string module = AsciiUpper(name.substr(0, 8));
  module.resize(8, ' ');
  return module;
}

std::string FatalErrorReport(std::string_view message, std::source_location where) {
  const std::string_view source = FolderAndFile(where.file_name());
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", Crc16(source), where.line() & 0xFFFFu);
  return "\r\n" + std::string(message) + " in module " + ModuleName(source) + " at address " +
         address + "\r\nHit any key to return to system";
}

[[noreturn]] void EndWithStatus(int status) {
  StopSound();
  CloseAllFiles();
  throw machine::Halt{status};
}

}  // namespace

void ReportFatalEnd(std::string_view message) {
  std::fprintf(stderr, "zepa: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

void EndProgram() { EndWithStatus(0); }

void EndIfSignalled() { machine::EndIfSignalled(); }

void EndAfterFailure() { EndWithStatus(1); }

void FatalError(std::string_view message, std::source_location where) {
  CloseAllFiles();
  SelectTextScreen();  // the report is written on the text screen, so it must be the one shown
  machine::ConsoleWrite(FatalErrorReport(message, where));
  ReportFatalEnd(message);
  WaitOrKey(0);
  // Silenced only after the key, so music queued in the background plays on while the report is
  // shown.
  StopSound();
  throw machine::Halt{1};
}

}  // namespace host

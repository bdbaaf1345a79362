#include "host/program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "machine/machine.h"

extern char** environ;

namespace host {
namespace {

// CRC-16/CCITT, polynomial 1021h, start value FFFFh, most significant bit first.
uint16_t Crc16(std::string_view bytes) {
  uint16_t crc = 0xFFFF;
  for (unsigned char byte : bytes) {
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
  if (slash == std::string_view::npos || slash == 0) return path;
  const size_t folder = path.rfind('/', slash - 1);
  return folder == std::string_view::npos ? path : path.substr(folder + 1);
}

std::string ModuleName(std::string_view folderAndFile) {
  const size_t slash = folderAndFile.find('/');
  std::string_view name = folderAndFile.substr(0, slash);
  if (slash == std::string_view::npos) name = name.substr(0, name.find('.'));
  std::string module(name.substr(0, 8));
  for (char& c : module) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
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

// The interpreter and its arguments: "/C text" for COMSPEC, "-c text" for the POSIX shell.
std::vector<std::string> CommandArguments(std::string_view command) {
  const char* comspec = std::getenv("COMSPEC");
  std::vector<std::string> arguments;
  if (comspec != nullptr && *comspec != '\0') {
    arguments = {comspec};
    if (!command.empty()) arguments.insert(arguments.end(), {"/C", std::string(command)});
  } else {
    arguments = {"/bin/sh"};
    if (!command.empty()) arguments.insert(arguments.end(), {"-c", std::string(command)});
  }
  return arguments;
}

}  // namespace

void RunCommand(std::string_view text, std::source_location where) {
  // A DOS command tail ends at its carriage return; a zero byte cannot pass to the program.
  const std::string_view command = text.substr(0, text.find_first_of(std::string_view("\r\0", 2)));
  const std::vector<std::string> arguments = CommandArguments(command);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  std::fflush(nullptr);  // what was written before appears before the program's own output
  pid_t child = 0;
  const int error = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error == ENOMEM || error == EAGAIN) FatalError("Out of memory", where);
  if (error != 0) FatalError("File not found", where);

  bool ended = false;
  machine::WaitRequest request;
  request.finished = [&] {
    int status = 0;
    const pid_t result = waitpid(child, &status, WNOHANG);
    ended = result == child || (result < 0 && errno != EINTR);
    return ended;
  };
  try {
    machine::Wait(request);
  } catch (...) {
    // The window closed or the input ran out while the program ran: it goes with us.
    if (!ended) {
      kill(child, SIGKILL);
      while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    throw;
  }
}

void EndProgram() {
  CloseAllFiles();
  throw machine::Halt{0};
}

void FatalError(std::string_view message, std::source_location where) {
  CloseAllFiles();
  SelectTextScreen();  // the report is written on the text screen, so it must be the one shown
  machine::ConsoleWrite(FatalErrorReport(message, where));
  WaitOrKey(0);
  throw machine::Halt{1};
}

}  // namespace host

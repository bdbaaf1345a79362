// DOS programs the tests make themselves: a few bytes of 8086 machine code each, assembled by
// hand, that prove they ran by the file they write in the current directory of DOS.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// A .COM program that writes its command tail (the bytes after its name, as DOS put them at
// offset 81h of its PSP) into the file, after waiting the given BIOS timer ticks (18.2 a
// second, at most 127). The file is an 8.3 name in capitals.
std::string TailWritingCom(std::string_view file, uint8_t delayTicks = 0);

// The same as an .EXE: an "MZ" header and the code in a segment of its own.
std::string TailWritingExe(std::string_view file, uint8_t delayTicks = 0);

// A .COM program that creates the (empty) file and then never ends.
std::string EndlessCom(std::string_view file);

// The DOSBox processes whose parent is the process.
std::vector<pid_t> DosBoxesOf(pid_t parent);

}  // namespace test_support

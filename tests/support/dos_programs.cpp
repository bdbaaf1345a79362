#include "support/dos_programs.h"

#include <filesystem>
#include <vector>

#include "support/bytes.h"
#include "support/files.h"

namespace test_support {
namespace {

using Code = std::vector<uint8_t>;

// Code that creates the file named at the end of the program, its handle then in BX. The
// name's address is filled in by EndWithName.
struct Program {
  Code code;
  size_t nameAddressAt = 0;  // where the two bytes of "mov dx,NAME" go
};

void Put(Program& program, std::initializer_list<uint8_t> bytes) {
  for (const uint8_t byte : bytes) program.code.push_back(byte);
}

// Waits until DX, the low word of the BIOS tick count, has moved on by ticks (at most 127).
void PutDelay(Program& program, uint8_t ticks) {
  Put(program, {
                   0xB4, 0x00, 0xCD, 0x1A,  // mov ah,0 ; int 1Ah: the tick count in CX:DX
                   0x89, 0xD3,              // mov bx,dx
                   0x83, 0xC3, ticks,       // add bx,ticks: the tick to wait for
                   0xB4, 0x00, 0xCD, 0x1A,  // again: mov ah,0 ; int 1Ah
                   0x39, 0xDA,              // cmp dx,bx
                   0x78, 0xF8,              // js again: while dx - bx is below 0
               });
}

void PutCreateFile(Program& program) {
  Put(program, {0xB4, 0x3C, 0x31, 0xC9, 0xBA});  // mov ah,3Ch ; xor cx,cx ; mov dx,NAME
  program.nameAddressAt = program.code.size();
  Put(program, {0x00, 0x00,
                0xCD, 0x21,    // int 21h: create the file, its handle in AX
                0x89, 0xC3});  // mov bx,ax
}

// Writes the command tail into the file, closes it and ends with status 0. DS is the PSP.
void PutWriteTailAndEnd(Program& program) {
  Put(program, {
                   0xB4, 0x40,              // mov ah,40h: write to the handle in BX
                   0x30, 0xED,              // xor ch,ch
                   0x8A, 0x0E, 0x80, 0x00,  // mov cl,[80h]: the tail's length
                   0xBA, 0x81, 0x00,        // mov dx,81h: the tail
                   0xCD, 0x21,              // int 21h
                   0xB4, 0x3E, 0xCD, 0x21,  // mov ah,3Eh ; int 21h: close it
                   0xB8, 0x00, 0x4C,        // mov ax,4C00h
                   0xCD, 0x21,              // int 21h: end with status 0
               });
}

// The file's name, ending with a zero byte, after the code; origin is the offset of the
// code's first byte in its segment (100h for a .COM).
std::string EndWithName(Program& program, std::string_view file, uint16_t origin) {
  const auto address = static_cast<uint16_t>(origin + program.code.size());
  program.code[program.nameAddressAt] = static_cast<uint8_t>(address & 0xFF);
  program.code[program.nameAddressAt + 1] = static_cast<uint8_t>(address >> 8);
  std::string bytes(program.code.begin(), program.code.end());
  bytes += file;
  bytes += '\0';
  return bytes;
}

}  // namespace

std::string TailWritingCom(std::string_view file, uint8_t delayTicks) {
  Program program;
  if (delayTicks > 0) PutDelay(program, delayTicks);
  PutCreateFile(program);
  PutWriteTailAndEnd(program);
  return EndWithName(program, file, 0x100);
}

// An .EXE starts with DS and ES at its PSP and CS at its code, which holds the name.
std::string TailWritingExe(std::string_view file, uint8_t delayTicks) {
  Program program;
  if (delayTicks > 0) PutDelay(program, delayTicks);
  Put(program, {0x0E, 0x1F});  // push cs ; pop ds: the name
  PutCreateFile(program);
  Put(program, {0x06, 0x1F});  // push es ; pop ds: the PSP again
  PutWriteTailAndEnd(program);
  const std::string code = EndWithName(program, file, 0);
  // The header: two paragraphs, no relocations, the code at CS:IP 0:0, and 512 bytes of
  // stack after it (SS:SP 0:200h, the minimum allocation 20h paragraphs).
  constexpr uint32_t kHeaderBytes = 32;
  const auto size = static_cast<uint32_t>(kHeaderBytes + code.size());
  std::string exe = "MZ";
  for (const uint32_t field : {size % 512, (size + 511) / 512, 0u, kHeaderBytes / 16, 0x20u,
                               0xFFFFu, 0u, 0x200u, 0u, 0u, 0u, 0x1Cu, 0u}) {
    PutLittleEndian(exe, field, 2);
  }
  exe.resize(kHeaderBytes, '\0');
  return exe + code;
}

std::string EndlessCom(std::string_view file) {
  Program program;
  PutCreateFile(program);
  Put(program, {
                   0xB4, 0x3E, 0xCD, 0x21,  // mov ah,3Eh ; int 21h: close it
                   0xF4,                    // again: hlt, until the next interrupt
                   0xEB, 0xFD,              // jmp again
               });
  return EndWithName(program, file, 0x100);
}

std::vector<pid_t> DosBoxesOf(pid_t parent) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = ReadWholeFile(entry.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (stat.find("(dosbox)") == std::string::npos || close == std::string::npos) continue;
    // After the name: the state, then the parent's pid.
    if (std::stoi(stat.substr(close + 4)) == parent) found.push_back(std::stoi(stat));
  }
  return found;
}

}  // namespace test_support

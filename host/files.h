// Files of the current directory by file number: item input on file number 1 and binary files
// on the lowest free number. Names are matched as DOS does: where the exact name does not
// exist, a name that differs only in letter case is used. Failures are fatal errors reported
// at the caller's address.
#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

namespace host {

// The path a name of the machine (code page 437) stands for on the host (UTF-8): each part of
// it as given where it exists, else the entry that differs from it only in letter case (the
// first in byte order when there are several); the rest as given from the first part that
// matches nothing.
std::string MatchName(std::string_view name);

// ----- Item input (file number 1)

// Opens the file as file number 1. "File not found", "Path not found".
void OpenItemFile(std::string_view name,
                  std::source_location where = std::source_location::current());

// The next item: it starts after blanks and ends at a comma or a line break (CR LF, LF or
// CR); an item opening with a double quote runs to the closing quote, and what follows it up
// to the next comma or line break is skipped; an unquoted item loses its trailing blanks.
// "Input past end of file" at the end.
std::string ReadTextItem(std::source_location where = std::source_location::current());

// The next number item, which also ends at a blank, rounded to a 16-bit signed integer
// (halves to even); 0 when the item does not start with a number. "Overflow" beyond the
// range, "Input past end of file" at the end.
int16_t ReadNumberItem(std::source_location where = std::source_location::current());

// Whether file number 1 has nothing left to read.
bool AtEndOfFile(std::source_location where = std::source_location::current());

// Closes every open file.
void CloseAllFiles();

// ----- Binary files

// Opens the file on the lowest free file number (from 1) and returns it. Files are only ever
// read. A missing file reads as an empty one; opened not read-only, it is also created empty
// on disk. "Path not found" when creating it in a directory that does not exist.
int16_t OpenBinaryFile(std::string_view name, bool readOnly,
                       std::source_location where = std::source_location::current());

// Fills bytes from the 1-based position, or from the current one; bytes past the end read as 0.
// The position moves past them. "Bad record number" for a position of 0 or less.
void ReadBytes(int16_t file, int32_t position, std::span<uint8_t> bytes,
               std::source_location where = std::source_location::current());
void ReadBytes(int16_t file, std::span<uint8_t> bytes,
               std::source_location where = std::source_location::current());

// Count bytes from the current position as text, fewer at the end of the file.
std::string ReadText(int16_t file, int16_t count,
                     std::source_location where = std::source_location::current());

// Positions are 1-based: the next byte to be read.
void SeekFile(int16_t file, int32_t position,
              std::source_location where = std::source_location::current());
int32_t FilePosition(int16_t file, std::source_location where = std::source_location::current());
int32_t FileLength(int16_t file, std::source_location where = std::source_location::current());

// The DOS handle of the file, for direct reads with INT 21h AH=3Fh through CallInterrupt.
uint16_t FileHandle(int16_t file, std::source_location where = std::source_location::current());

// Closing a file number that is not open does nothing.
void CloseFile(int16_t file);

// A direct read of up to count bytes at the current position of the file with this handle;
// the number read, or minus the DOS error code: -6 when no open file has the handle, -5 when
// the read failed.
int32_t ReadFromHandle(uint16_t handle, void* buffer, uint16_t count);

}  // namespace host

/*
 * Opens host files under file numbers 1 to 255 and reads them as bytes, text or separated items.
 * An open call turns the name into a host path, gets a read-only descriptor and stores it in the
 * shared table, whose entry keeps the read position; the descriptor's own offset is not used. Item
 * input works on number 1 alone, through a read-ahead buffer. Failed reads go to FatalError, which
 * the callers rely on not to return, except in ReadFromHandle, which gives a negative result.
 */
#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/cp437_text.h"
#include "host/numbers.h"
#include "host/program.h"
#include "host/text_case.h"

namespace host {
namespace {

constexpr int kFileNumbers = 255;
constexpr uint16_t kFirstHandle = 5;  // DOS handles 0 to 4 are the standard devices
constexpr size_t kLongestText = 32767;
constexpr int kEnd = -1;  // what PeekByte gives at the end of the file

// Being open and having a descriptor are separate: a missing file can hold a number with open true
// and descriptor -1.
struct OpenFile {
  bool open = false;
  int descriptor = -1;   // -1: a missing file, read as an empty one
  int64_t position = 0;  // offset of the next byte to be read
};

// Bytes of file number 1 read ahead for the item input.
struct ItemBuffer {
  // The bytes held are those at file offsets from start up to, but not including, start + length;
  // length 0 means none.
  std::array<uint8_t, 512> bytes{};
  int64_t start = 0;
  size_t length = 0;
};

struct FileTable {
  std::array<OpenFile, kFileNumbers> files;
  ItemBuffer items;
};

FileTable fileTable;

// ----- Names

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

// lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
// present.
bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// The entry of the directory that equals the name but for letter case; the first in byte
// order when there are several, so that the choice does not depend on the directory's order.
std::string EntryIgnoringCase(const std::string& directory, std::string_view name) {
  std::string found;
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return found;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view candidate = entry->d_name;
    if (SameIgnoringCase(candidate, name) && (found.empty() || candidate < found)) {
      // This copies the name, because the next readdir may overwrite the entry that candidate
      // points into.
      found = candidate;
    }
  }
  closedir(listing);
  return found;
}

}  // namespace

// Builds the path part by part, keeping a part that exists as written and otherwise taking the
// entry that differs in case: DATA/A.TXT becomes "data/" and then "data/a.txt" where the host has
// those. After a part with no match, the rest is appended as spelled, so a new file gets the name
// asked for. Repeated slashes become one. The name must not be empty, since its first character is
// read at once.
std::string MatchName(std::string_view machineName) {
  const std::string hostName = Cp437ToUtf8(machineName);
  const std::string_view name = hostName;
  std::string path = name.front() == '/' ? "/" : "";
  bool matching = true;
  size_t at = 0;
  while (at < name.size()) {
    const size_t slash = std::min(name.find('/', at), name.size());
    const std::string_view part = name.substr(at, slash - at);
    at = slash + 1;
    if (part.empty()) continue;
    std::string next = path + std::string(part);
    if (matching && !Exists(next)) {
      const std::string entry = EntryIgnoringCase(path, part);
      if (entry.empty()) {
        matching = false;  // nothing further down can exist
      } else {
        next = path + entry;
      }
    }
    path = next + (slash < name.size() ? "/" : "");
  }
  return path;
}

namespace {

bool ParentIsDirectory(const std::string& path) {
  // The slash stays in the parent, so "/x" gives "/" and not an empty path.
  const size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat status;
  return stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// ----- Opening

enum class Missing { kFatal, kEmpty, kCreate };

// Opens the file for reading; -1 for a missing file that reads as empty.
int OpenDescriptor(std::string_view name, Missing missing, std::source_location where) {
  if (name.empty() || name.find('\0') != std::string_view::npos) FatalError("Bad file name", where);
  const std::string path = MatchName(name);
  // Non-blocking, so that a named pipe cannot hold the open; such files are refused below.
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0 && errno == ENOENT && missing == Missing::kCreate) {
    if (!ParentIsDirectory(path)) FatalError("Path not found", where);
    // O_EXCL makes this fail with EEXIST when something has appeared under the name since the
    // first open; that is then opened as an existing file.
    descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
    // A folder that cannot take the new file still lets it read as empty.
    if (descriptor < 0 && errno != EEXIST) return -1;
    if (descriptor < 0)
      descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }
  if (descriptor < 0) {
    // Saved first, because the stat in ParentIsDirectory may change errno.
    const int error = errno;
    if ((error == ENOENT || error == ENOTDIR) && missing != Missing::kFatal) return -1;
    if (error == ENOENT)
      FatalError(ParentIsDirectory(path) ? "File not found" : "Path not found", where);
    if (error == ENOTDIR) FatalError("Path not found", where);
    if (error == EACCES) FatalError("Permission denied", where);
    if (error == EMFILE || error == ENFILE) FatalError("Too many files", where);
    FatalError("Path/File access error", where);
  }
  struct stat status;
  // Folders, pipes and devices can get this far. The type is asked of the descriptor, not the
  // path, so it describes exactly what was opened.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    FatalError("Path/File access error", where);
  }
  return descriptor;
}

// The old entry is overwritten without closing its descriptor, so the number must be free. The
// item buffer knows only offsets, not files; without the reset, number 1 could be given bytes of
// the file it held before.
void OpenOn(int16_t file, int descriptor) {
  OpenFile& entry = fileTable.files[file - 1];
  entry = OpenFile{.open = true, .descriptor = descriptor, .position = 0};
  if (file == 1) fileTable.items = ItemBuffer{};
}

OpenFile& Opened(int16_t file, std::source_location where) {
  if (file < 1 || file > kFileNumbers || !fileTable.files[file - 1].open) {
    FatalError("Bad file number", where);
  }
  return fileTable.files[file - 1];
}

// ----- Reading

// Reads up to count bytes at the offset; -1 when the system reports a failure.
int64_t ReadAt(const OpenFile& entry, int64_t offset, uint8_t* bytes, size_t count) {
  if (entry.descriptor < 0) return 0;
  // One pread may give fewer bytes than asked, so it repeats until count or the end of the file. A
  // failure discards the count so far, and callers then leave the position where it was.
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(entry.descriptor, bytes + done, count - done, offset + done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t ReadOrFail(const OpenFile& entry, int64_t offset, uint8_t* bytes, size_t count,
                   std::source_location where) {
  const int64_t got = ReadAt(entry, offset, bytes, count);
  if (got < 0) FatalError("Device I/O error", where);
  return got;
}

// Positions count from 1 and offsets from 0, so position 1 is offset 0. A position beyond the end
// is accepted; reads there find no bytes.
void MoveTo(OpenFile& entry, int32_t position, std::source_location where) {
  if (position <= 0) FatalError("Bad record number", where);
  entry.position = position - 1;
}

// ----- Items

int PeekByte(OpenFile& entry, std::source_location where) {
  // Gives the byte at the position without moving past it. Any position outside the buffer refills
  // it from there, so seeks in both directions work: with offsets 0 to 511 held, position 512
  // loads a new stretch and returns its first byte. The entry must be that of file number 1.
  ItemBuffer& buffer = fileTable.items;
  if (entry.position < buffer.start ||
      entry.position >= buffer.start + static_cast<int64_t>(buffer.length)) {
    buffer.start = entry.position;
    buffer.length = static_cast<size_t>(
        ReadOrFail(entry, entry.position, buffer.bytes.data(), buffer.bytes.size(), where));
    if (buffer.length == 0) return kEnd;
  }
  return buffer.bytes[entry.position - buffer.start];
}

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(int c) { return c == '\r' || c == '\n'; }
bool EndsItem(int c) { return c == kEnd || c == ',' || IsLineBreak(c); }

void SkipBlanks(OpenFile& entry, std::source_location where) {
  while (IsBlank(PeekByte(entry, where))) ++entry.position;
}

// Takes the comma or the line break (CR LF as one) that ends an item, if one is next.
void TakeSeparator(OpenFile& entry, std::source_location where) {
  const int c = PeekByte(entry, where);
  if (c == ',' || c == '\n') ++entry.position;
  if (c == '\r') {
    // The two bytes may fall in different buffer fills; the second peek loads the next one when
    // needed.
    ++entry.position;
    if (PeekByte(entry, where) == '\n') ++entry.position;
  }
}

void Append(std::string& item, int c, std::source_location where) {
  if (item.size() == kLongestText) FatalError("Out of memory", where);
  item += static_cast<char>(c);
}

// File number 1 at the start of its next item; "Input past end of file" when there is none.
OpenFile& NextItem(std::source_location where) {
  OpenFile& entry = Opened(1, where);
  SkipBlanks(entry, where);
  if (PeekByte(entry, where) == kEnd) FatalError("Input past end of file", where);
  return entry;
}

}  // namespace

// Tested before anything is opened, so a file already on number 1, even one from OpenBinaryFile,
// stays as it was.
void OpenItemFile(std::string_view name, std::source_location where) {
  if (fileTable.files[0].open) FatalError("File already open", where);
  OpenOn(1, OpenDescriptor(name, Missing::kFatal, where));
}

std::string ReadTextItem(std::source_location where) {
  OpenFile& entry = NextItem(where);
  std::string item;
  int c = PeekByte(entry, where);
  // Within quotes, commas, blanks and line breaks are text. From "A,B" x,5 with its quotes, the
  // item is A,B; the x is skipped and 5 is next.
  if (c == '"') {
    ++entry.position;
    while ((c = PeekByte(entry, where)) != kEnd && c != '"') {
      Append(item, c, where);
      ++entry.position;
    }
    while (!EndsItem(PeekByte(entry, where))) ++entry.position;  // the closing quote and beyond
  } else {
    while (!EndsItem(c = PeekByte(entry, where))) {
      Append(item, c, where);
      ++entry.position;
    }
    // Inner blanks stay and trailing ones go. For an empty item, npos + 1 wraps to 0, which erase
    // accepts.
    item.erase(item.find_last_not_of(" \t") + 1);
  }
  TakeSeparator(entry, where);
  return item;
}

int16_t ReadNumberItem(std::source_location where) {
  OpenFile& entry = NextItem(where);
  std::string item;
  // A blank ends a number too, without needing a separator: 12 34,5 gives 12, then 34, then 5.
  for (int c; !EndsItem(c = PeekByte(entry, where)) && !IsBlank(c); ++entry.position) {
    Append(item, c, where);
  }
  SkipBlanks(entry, where);
  TakeSeparator(entry, where);
  const double value = std::nearbyint(TextToNumber(item));  // halves to even
  // The range is tested after rounding: 32767.4 passes as 32767, while 32767.5 becomes 32768 and
  // overflows. The negated form also catches a NaN, which fails both comparisons.
  if (!(value >= std::numeric_limits<int16_t>::min() &&
        value <= std::numeric_limits<int16_t>::max())) {
    FatalError("Overflow", where);
  }
  return static_cast<int16_t>(value);
}

// Blanks are not skipped here, so blanks left before the end still make this false.
bool AtEndOfFile(std::source_location where) { return PeekByte(Opened(1, where), where) == kEnd; }

void CloseAllFiles() {
  for (int16_t file = 1; file <= kFileNumbers; ++file) CloseFile(file);
}

int16_t OpenBinaryFile(std::string_view name, bool readOnly, std::source_location where) {
  int16_t file = 1;
  while (file <= kFileNumbers && fileTable.files[file - 1].open) ++file;
  if (file > kFileNumbers) FatalError("Too many files", where);
  // The descriptor is obtained before the entry is touched, so a failed open leaves the number
  // free.
  OpenOn(file, OpenDescriptor(name, readOnly ? Missing::kEmpty : Missing::kCreate, where));
  return file;
}

void ReadBytes(int16_t file, int32_t position, std::span<uint8_t> bytes,
               std::source_location where) {
  MoveTo(Opened(file, where), position, where);
  ReadBytes(file, bytes, where);
}

void ReadBytes(int16_t file, std::span<uint8_t> bytes, std::source_location where) {
  OpenFile& entry = Opened(file, where);
  const int64_t got = ReadOrFail(entry, entry.position, bytes.data(), bytes.size(), where);
  // The position advances by the full size even when the file ends early: 8 bytes asked at offset
  // 8 of a 10-byte file give 2 bytes and 6 zeros, and the position becomes 16.
  std::fill(bytes.begin() + got, bytes.end(), 0);
  entry.position += static_cast<int64_t>(bytes.size());
}

std::string ReadText(int16_t file, int16_t count, std::source_location where) {
  OpenFile& entry = Opened(file, where);
  if (count < 0) FatalError("Illegal function call", where);
  std::string text(static_cast<size_t>(count), '\0');
  const int64_t got = ReadOrFail(entry, entry.position, reinterpret_cast<uint8_t*>(text.data()),
                                 text.size(), where);
  // Unlike ReadBytes, a short read shortens the result and advances only by what was read.
  text.resize(static_cast<size_t>(got));
  entry.position += got;
  return text;
}

void SeekFile(int16_t file, int32_t position, std::source_location where) {
  MoveTo(Opened(file, where), position, where);
}

int32_t FilePosition(int16_t file, std::source_location where) {
  const int64_t position = Opened(file, where).position + 1;
  // Clamped, since the 64-bit position can pass what the result holds.
  return static_cast<int32_t>(std::min<int64_t>(position, std::numeric_limits<int32_t>::max()));
}

int32_t FileLength(int16_t file, std::source_location where) {
  const OpenFile& entry = Opened(file, where);
  struct stat status;
  // A file opened as missing has length 0, and so does one whose status cannot be read.
  if (entry.descriptor < 0 || fstat(entry.descriptor, &status) != 0) return 0;
  return static_cast<int32_t>(
      std::min<int64_t>(status.st_size, std::numeric_limits<int32_t>::max()));
}

uint16_t FileHandle(int16_t file, std::source_location where) {
  Opened(file, where);
  // File number 1 is handle 5; ReadFromHandle reverses this.
  return static_cast<uint16_t>(kFirstHandle + file - 1);
}

void CloseFile(int16_t file) {
  if (file < 1 || file > kFileNumbers) return;
  OpenFile& entry = fileTable.files[file - 1];
  // Closing a number that is not open does nothing, as its descriptor is -1; CloseAllFiles relies
  // on this.
  if (entry.descriptor >= 0) close(entry.descriptor);
  entry = OpenFile{};
}

int32_t ReadFromHandle(uint16_t handle, void* buffer, uint16_t count) {
  const int file = handle - kFirstHandle + 1;
  // The lower bound is checked before indexing, since handles 0 to 4 would give an index below 0.
  // A handle without an open file returns -6, a failed read -5, and the end of the file 0.
  if (handle < kFirstHandle || file > kFileNumbers || !fileTable.files[file - 1].open) return -6;
  OpenFile& entry = fileTable.files[file - 1];
  const int64_t got = ReadAt(entry, entry.position, static_cast<uint8_t*>(buffer), count);
  if (got < 0) return -5;
  entry.position += got;
  return static_cast<int32_t>(got);
}

}  // namespace host

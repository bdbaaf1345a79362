/*
 * Checks binary files that are opened by name and then used through a small number. The tests put
 * real files in the current directory, open them and read them back as bytes, as text or through
 * DOS interrupt 21h. Each open number has a position counted from 1, which all these ways of
 * reading share and move on. Calls that end the program are run inside FatalMessage, which hands
 * back the error text to compare.
 */
#include <array>
#include <string>

#include "host/files.h"
#include "host/host_fixture.h"
#include "host/interrupts.h"

namespace {

using host_test::FatalMessage;
using host_test::HostTest;

using BinaryFileTest = HostTest;

// Takes the length explicitly, so zero bytes in the buffer become part of the string.
std::string AsText(const uint8_t* bytes, size_t count) {
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

TEST_F(BinaryFileTest, ReadsAtOneBasedPositionsWithZerosPastTheEnd) {
  WriteFile("image.bin", "ABCDEFGH");
  const int16_t file = host::OpenBinaryFile("image.bin", true);
  EXPECT_EQ(host::FileLength(file), 8);
  EXPECT_EQ(host::FilePosition(file), 1);

  std::array<uint8_t, 4> bytes{};
  // Positions 3 to 6 are read, which leaves the file at 7 for the read without a position below.
  host::ReadBytes(file, 3, bytes);
  EXPECT_EQ(AsText(bytes.data(), 4), "CDEF");
  host::ReadBytes(file, bytes);  // from the current position, running over the end
  // Only "GH" is left, and zeros replace the old contents of the buffer. The position still moves
  // by the full 4 bytes, from 7 to 11, past the end of the file.
  EXPECT_EQ(AsText(bytes.data(), 4), std::string("GH\0\0", 4));
  EXPECT_EQ(host::FilePosition(file), 11);
  host::ReadBytes(file, 100, bytes);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{}));

  host::SeekFile(file, 6);
  // Unlike ReadBytes, ReadText returns only what is there and moves by that much: 6 + 3 = 9.
  EXPECT_EQ(host::ReadText(file, 10), "FGH");  // fewer at the end
  EXPECT_EQ(host::FilePosition(file), 9);
  EXPECT_EQ(host::ReadText(file, 5), "");
  host::SeekFile(file, 1);
  EXPECT_EQ(host::ReadText(file, 0), "");
  EXPECT_EQ(host::ReadText(file, 2), "AB");
}

TEST_F(BinaryFileTest, PositionsOfZeroOrLessAreBadRecordNumbers) {
  WriteFile("image.bin", "ABCD");
  std::array<uint8_t, 2> bytes{};
  EXPECT_EQ(
      FatalMessage([&] { host::ReadBytes(host::OpenBinaryFile("image.bin", true), 0, bytes); }),
      "Bad record number");
  EXPECT_EQ(FatalMessage([] { host::SeekFile(host::OpenBinaryFile("image.bin", true), -1); }),
            "Bad record number");
  EXPECT_EQ(FatalMessage([] { host::FileLength(7); }), "Bad file number");
  EXPECT_EQ(FatalMessage([] { host::ReadText(host::OpenBinaryFile("image.bin", true), -1); }),
            "Illegal function call");
}

TEST_F(BinaryFileTest, OpensOnTheLowestFreeNumber) {
  WriteFile("a.bmp", "a");
  EXPECT_EQ(host::OpenBinaryFile("a.bmp", true), 1);
  EXPECT_EQ(host::OpenBinaryFile("a.bmp", true), 2);
  EXPECT_EQ(host::OpenBinaryFile("a.bmp", false), 3);
  // Frees 2 while 1 and 3 stay open, so the next open takes 2 and the one after it has to go on to
  // 4.
  host::CloseFile(2);
  host::CloseFile(9);  // not open: nothing happens
  EXPECT_EQ(host::OpenBinaryFile("a.bmp", true), 2);
  EXPECT_EQ(host::OpenBinaryFile("a.bmp", true), 4);
  host::CloseAllFiles();
  EXPECT_EQ(host::OpenBinaryFile("a.bmp", true), 1);
}

TEST_F(BinaryFileTest, NamesMatchIgnoringLetterCaseButExactNamesFirst) {
  std::filesystem::create_directory("Icons");
  WriteFile("Icons/PAINT.BMP", "paint");
  // This name and the next differ only in letter case, so the test needs a file system that keeps
  // them as two files.
  WriteFile("happy.BMP", "exact");
  WriteFile("Happy.bmp", "other");
  EXPECT_EQ(host::FileLength(host::OpenBinaryFile("icons/paint.bmp", true)), 5);
  EXPECT_EQ(host::ReadText(host::OpenBinaryFile("happy.BMP", true), 5), "exact");
  EXPECT_EQ(host::ReadText(host::OpenBinaryFile("Happy.bmp", true), 5), "other");
  // With no exact match, the first in byte order: "Happy.bmp", since 'H' < 'h'.
  EXPECT_EQ(host::ReadText(host::OpenBinaryFile("HAPPY.BMP", true), 5), "other");
}

TEST_F(BinaryFileTest, MissingFileReadsEmptyAndIsCreatedOnlyWhenNotReadOnly) {
  // A missing file opened read-only still gets a number and acts as an empty file, even when its
  // folder is missing too.
  const int16_t readOnly = host::OpenBinaryFile("missing.gif", true);
  EXPECT_EQ(host::FileLength(readOnly), 0);
  EXPECT_EQ(host::ReadText(readOnly, 1), "");
  EXPECT_FALSE(FileExists("missing.gif"));
  host::OpenBinaryFile("nowhere/missing.gif", true);
  EXPECT_FALSE(FileExists("nowhere"));

  EXPECT_EQ(host::FileLength(host::OpenBinaryFile("missing.bmp", false)), 0);
  EXPECT_TRUE(FileExists("missing.bmp"));
  EXPECT_EQ(ReadFile("missing.bmp"), "");
  // Opening for more than reading creates the file but not its folder, so a missing folder is
  // fatal here.
  EXPECT_EQ(FatalMessage([] { host::OpenBinaryFile("nowhere/missing.bmp", false); }),
            "Path not found");
}

TEST_F(BinaryFileTest, ExistingFilesAreLeftUnchanged) {
  WriteFile("icon.ico", "ICON");
  std::filesystem::permissions("icon.ico", std::filesystem::perms::owner_read);
  const int16_t file = host::OpenBinaryFile("icon.ico", false);  // read only on disk: still opens
  EXPECT_EQ(host::ReadText(file, 4), "ICON");
  host::CloseFile(file);
  EXPECT_EQ(ReadFile("icon.ico"), "ICON");
}

TEST_F(BinaryFileTest, FoldersAreNoFiles) {
  std::filesystem::create_directory("folder.bmp");
  EXPECT_EQ(FatalMessage([] { host::OpenBinaryFile("folder.bmp", true); }),
            "Path/File access error");
  EXPECT_EQ(FatalMessage([] { host::OpenBinaryFile("", true); }), "Bad file name");
}

host::Registers DosRead(uint16_t handle, uint16_t count, void* buffer) {
  // AH = 3Fh is the DOS call that reads from a handle, with the handle in BX and the byte count in
  // CX. The buffer goes to CallInterrupt as a pointer of its own, so DS and DX don't address it.
  const host::Registers in{.ax = 0x3F00,
                           .bx = handle,
                           .cx = count,
                           .dx = 0,
                           .bp = 0,
                           .si = 0,
                           .di = 0,
                           .flags = 0,
                           .ds = 0xFFFF,
                           .es = 0xFFFF};
  host::Registers out{};
  host::CallInterrupt(0x21, in, out, buffer);
  return out;
}

TEST_F(BinaryFileTest, DirectReadsThroughTheHandleFollowThePosition) {
  WriteFile("row.bin", "0123456789");
  const int16_t file = host::OpenBinaryFile("row.bin", false);
  std::array<uint8_t, 4> row{};
  host::SeekFile(file, 3);
  // Position 3 is the character '2', as '0' is at 1. Four bytes on, the file stands at 7, where
  // ReadText picks up with "6".
  host::Registers out = DosRead(host::FileHandle(file), 4, row.data());
  EXPECT_EQ(out.ax, 4);
  EXPECT_EQ(out.flags & host::kCarryFlag, 0);
  EXPECT_EQ(out.ds, 0xFFFF);
  EXPECT_EQ(AsText(row.data(), 4), "2345");
  EXPECT_EQ(host::FilePosition(file), 7);
  EXPECT_EQ(host::ReadText(file, 1), "6");

  host::SeekFile(file, 9);
  // The marker bytes show what the read leaves alone: only positions 9 and 10 exist, so AX is 2
  // and the last two bytes aren't zeroed as ReadBytes would do.
  row.fill(0xEE);
  EXPECT_EQ(DosRead(host::FileHandle(file), 4, row.data()).ax, 2);
  EXPECT_EQ(AsText(row.data(), 4), "89\xEE\xEE");

  const int16_t empty = host::OpenBinaryFile("missing.gif", true);
  EXPECT_EQ(DosRead(host::FileHandle(empty), 4, row.data()).ax, 0);
  EXPECT_NE(host::FileHandle(empty), host::FileHandle(file));

  // Fetched while the file is still open, so that the read below uses a handle that was valid
  // until the close.
  const uint16_t closed = host::FileHandle(file);
  host::CloseFile(file);
  out = DosRead(closed, 4, row.data());
  EXPECT_EQ(out.flags & host::kCarryFlag, host::kCarryFlag);
  EXPECT_EQ(out.ax, 6);  // invalid handle
}

}  // namespace

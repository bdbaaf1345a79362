#include <cstdio>
#include <source_location>
#include <string>
#include <vector>

#include "host/cp437_text.h"
#include "host/files.h"
#include "host/folder.h"
#include "host/host_fixture.h"
#include "machine/keyboard.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"
#include "support/end_status.h"
#include "support/key_answer.h"

namespace {

using host_test::FatalMessage;
using host_test::HostTest;
using host_test::ScreenRow;

class ItemInputTest : public HostTest {
 protected:
  // Every text item of the file, read until its end.
  std::vector<std::string> TextItems(std::string_view contents) {
    WriteFile("items.txt", contents);
    host::OpenItemFile("items.txt");
    std::vector<std::string> items;
    while (!host::AtEndOfFile()) items.push_back(host::ReadTextItem());
    host::CloseAllFiles();
    return items;
  }
};

struct TextCase {
  const char* contents;
  std::vector<std::string> items;
};

TEST_F(ItemInputTest, TextItemsEndAtCommasAndLineBreaksUnlessQuoted) {
  const TextCase cases[] = {
      {"wall.bmp\r\n", {"wall.bmp"}},
      {"  wall.bmp \t ,rest of line\n", {"wall.bmp", "rest of line"}},
      {"\r\nwall.bmp\r\n", {"", "wall.bmp"}},  // an empty first line is an empty item
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"a,,b", {"a", "", "b"}},
      {"PRINT,Hello, world\r\n", {"PRINT", "Hello", "world"}},
      {"PRINT,\"Hello, world\"\r\n", {"PRINT", "Hello, world"}},
      {"  \"quoted\"  skipped, next\n", {"quoted", "next"}},
      {"\"two\r\nlines\",x", {"two\r\nlines", "x"}},
      {"\"no closing quote, to the end", {"no closing quote, to the end"}},
      {"\"\"\n", {""}},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TextItems(c.contents), c.items) << c.contents;
  }
}

TEST_F(ItemInputTest, NumbersAlsoEndAtBlanksAndRoundHalvesToEven) {
  WriteFile("script.txt",
            "SOUND,440,18\r\n"
            "12 34 , -7\n"
            "2.5,3.5,-2.5,0.4\n"
            "32767,-32768,1E2,words,\"5\"\r\n"
            "SLEEP, 2\r\nPRINT");
  host::OpenItemFile("script.txt");
  EXPECT_EQ(host::ReadTextItem(), "SOUND");
  std::vector<int> numbers;
  for (int i = 0; i < 14; ++i) numbers.push_back(host::ReadNumberItem());
  EXPECT_EQ(numbers,
            (std::vector<int>{440, 18, 12, 34, -7, 2, 4, -2, 0, 32767, -32768, 100, 0, 0}));
  EXPECT_EQ(host::ReadTextItem(), "SLEEP");
  EXPECT_EQ(host::ReadNumberItem(), 2);
  EXPECT_EQ(host::ReadTextItem(), "PRINT");
  EXPECT_TRUE(host::AtEndOfFile());
}

TEST_F(ItemInputTest, NumbersBeyondSixteenBitsOverflow) {
  for (const char* number : {"32768", "-32769", "32767.5", "1e9"}) {
    WriteFile("n.txt", number);
    host::OpenItemFile("n.txt");
    EXPECT_EQ(FatalMessage([] { host::ReadNumberItem(); }), "Overflow") << number;
  }
}

TEST_F(ItemInputTest, ReadingAtTheEndIsInputPastEndOfFile) {
  const struct {
    const char* contents;
    int itemsBefore;
  } cases[] = {{"", 0}, {"wall.bmp\r\n", 1}, {"last,", 1}, {"a\r\n   ", 1}};
  for (const auto& c : cases) {
    WriteFile("bkrnd.ini", c.contents);
    host::OpenItemFile("bkrnd.ini");
    for (int i = 0; i < c.itemsBefore; ++i) host::ReadTextItem();
    EXPECT_EQ(FatalMessage([] { host::ReadTextItem(); }), "Input past end of file") << c.contents;
  }
  WriteFile("n.txt", " \r\n");
  host::OpenItemFile("n.txt");
  host::ReadNumberItem();  // the blank line holds one empty item
  EXPECT_EQ(FatalMessage([] { host::ReadNumberItem(); }), "Input past end of file");
}

TEST_F(ItemInputTest, OpeningFailsForMissingFilesAndFolders) {
  EXPECT_EQ(FatalMessage([] { host::OpenItemFile("bkrnd.ini"); }), "File not found");
  EXPECT_EQ(FatalMessage([] { host::OpenItemFile("nowhere/script.txt"); }), "Path not found");
  EXPECT_FALSE(FileExists("bkrnd.ini"));
}

TEST_F(ItemInputTest, NamesDifferingInLetterCaseMatch) {
  std::filesystem::create_directory("Scripts");
  WriteFile("Scripts/DEMO.TXT", "CLS");
  host::OpenItemFile("scripts/demo.txt");
  EXPECT_EQ(host::ReadTextItem(), "CLS");
}

// Names of the machine are code page 437, the host's UTF-8: M\x81LLER.TXT opens Müller.txt.
TEST_F(ItemInputTest, NamesAreCodePage437OnTheMachineAndUtf8OnTheHost) {
  WriteFile("M\xC3\xBCller.txt", "ja");
  host::OpenItemFile("M\x81LLER.TXT");
  EXPECT_EQ(host::ReadTextItem(), "ja");
  // The folder's list comes the other way; a character the code page lacks is "?".
  WriteFile("\xE2\x82\xAC.txt", "");
  EXPECT_EQ(host::ListFiles(), (std::vector<std::string>{"?.txt", "M\x81ller.txt"}));
  EXPECT_TRUE(host::LookUpFile("m\x81ller.TXT").regular);
  // Command lines and names go to the host as UTF-8: § is 15h, ⌂ 7Fh.
  EXPECT_EQ(host::Cp437ToUtf8("\x15 \x7F \x81"), "\xC2\xA7 \xE2\x8C\x82 \xC3\xBC");
}

TEST_F(ItemInputTest, ItemFileKeepsNumberOneWhileImagesOpenBeside) {
  WriteFile("bkrnd.ini", "wall.bmp");
  WriteFile("wall.bmp", "BM");
  host::OpenItemFile("bkrnd.ini");
  EXPECT_EQ(host::ReadTextItem(), "wall.bmp");
  EXPECT_EQ(host::OpenBinaryFile("wall.bmp", false), 2);
  EXPECT_EQ(FatalMessage([] { host::OpenItemFile("bkrnd.ini"); }), "File already open");
}

// The whole report: a line break, the message with the caller's module and address (segment:
// the CRC-16/CCITT of "host/item_input_test.cpp", 1E5Fh by Python's binascii.crc_hqx with start
// FFFFh; offset: the line of the call), a line break and the prompt. The key stays waiting.
TEST_F(ItemInputTest, FatalErrorReportsModuleAndAddressOfTheCall) {
  WriteFile("bkrnd.ini", "");
  host::OpenItemFile("bkrnd.ini");
  const std::source_location call = std::source_location::current();
  {
    const test_support::KeyAnswer person;
    EXPECT_EQ(test_support::EndStatus([&] { host::ReadTextItem(call); }), 1);
  }
  char offset[8];
  std::snprintf(offset, sizeof offset, "%04X", call.line());
  EXPECT_EQ(ScreenRow(0), "");
  EXPECT_EQ(ScreenRow(1),
            "Input past end of file in module HOST     at address 1E5F:" + std::string(offset));
  EXPECT_EQ(ScreenRow(2), "Hit any key to return to system");
  EXPECT_EQ(machine::Text().cursorRow, 2);
  EXPECT_EQ(machine::ReadKey(), 0x1C0D);
  EXPECT_EQ(host::OpenBinaryFile("bkrnd.ini", true), 1);  // the error closed every file
}

TEST_F(ItemInputTest, FatalErrorOnAGraphicsScreenShowsTheTextScreen) {
  ASSERT_EQ(machine::VbeSetMode(0x111), 0x004F);
  EXPECT_EQ(FatalMessage([] { host::OpenItemFile("bkrnd.ini"); }), "File not found");
  EXPECT_FALSE(machine::CurrentDisplay().graphics);
}

TEST_F(ItemInputTest, FatalErrorWithoutAKeyWaitsForOne) {
  // Without a front end, a wait that only a key can end stops as a spent input script does.
  EXPECT_EQ(test_support::EndStatus([] { host::OpenItemFile("bkrnd.ini"); }), 124);
}

}  // namespace

/*
 * Prints through the host's console calls and the machine's own ConsoleWrite, then reads the
 * result back from the text cells, the cursor and the video mode. The fixture powers the machine
 * on before each test, so output starts at row 0. Sizes that end the program go through
 * FatalMessage, which catches that end.
 */
#include "host/console.h"

#include "host/host_fixture.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"

namespace {

using host_test::FatalMessage;
using host_test::HostTest;
using host_test::ScreenRow;

using ConsoleTest = HostTest;

TEST_F(ConsoleTest, PrintLineWritesAtTheCursorThenBreaksTheLine) {
  machine::ConsoleWrite("C:\\>");
  host::PrintLine("Press any key to return to ZEPA...");
  host::PrintLine("");
  host::PrintLine("next");
  EXPECT_EQ(ScreenRow(0), "C:\\>Press any key to return to ZEPA...");
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_EQ(ScreenRow(2), "next");
  // Three PrintLine calls break the line three times, the empty one included, so the cursor goes
  // from row 0 to 3.
  EXPECT_EQ(machine::Text().cursorRow, 3);
  EXPECT_EQ(machine::Text().cursorColumn, 0);
}

// The way back from graphics: the text screen, then 40 and 80 columns, which clears it.
TEST_F(ConsoleTest, TextScreenAndSizeSwitchOnlyWhenTheGeometryDiffers) {
  ASSERT_EQ(machine::VbeSetMode(0x111), 0x004F);
  host::SelectTextScreen();
  EXPECT_FALSE(machine::CurrentDisplay().graphics);
  EXPECT_EQ(machine::StandardMode(), 0x03);

  machine::ConsoleWrite("kept");
  host::SelectTextScreen();
  host::SetTextSize(80, 25);
  EXPECT_EQ(ScreenRow(0), "kept");

  host::SetTextSize(40, 25);
  EXPECT_EQ(machine::Text().columns, 40);
  EXPECT_EQ(machine::StandardMode(), 0x01);
  machine::ConsoleWrite("forty");
  host::SelectTextScreen();  // a text screen already: stays as it is
  host::SetTextSize(40, 25);
  EXPECT_EQ(ScreenRow(0), "forty");

  host::SetTextSize(80, 25);
  EXPECT_EQ(machine::Text().columns, 80);
  EXPECT_EQ(ScreenRow(0), "");
}

TEST_F(ConsoleTest, OtherTextSizesAreIllegal) {
  // Each pair has one accepted value, so columns and rows are both checked.
  EXPECT_EQ(FatalMessage([] { host::SetTextSize(80, 43); }), "Illegal function call");
  EXPECT_EQ(FatalMessage([] { host::SetTextSize(132, 25); }), "Illegal function call");
}

}  // namespace

// The zepa command line, run as a program: options, bad command lines and input scripts,
// the help text, and the modes command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/run_zepa.h"

namespace zepa_test {
namespace {

struct BadCase {
  std::vector<std::string> arguments;
  const char* message;  // part of what zepa says on standard error
};

TEST(CommandLine, RefusesBadCommandLinesWithStatus2) {
  const std::string script = WriteTempFile("fine_script.txt", "wait 1\n");
  const BadCase cases[] = {
      {{"--bogus", "modes"}, "unknown option \"--bogus\""},
      {{"-x", "modes"}, "unknown option \"-x\""},
      {{"--scale", "0", "modes"}, "--scale needs a whole number"},
      {{"--scale", "2x", "modes"}, "--scale needs a whole number"},
      {{"--scale", "17", "modes"}, "--scale needs a whole number"},
      {{"--scale"}, "--scale needs N"},
      {{"--granularity", "3", "modes"}, "--granularity needs 1, 2, 4"},
      {{"--granularity=128", "modes"}, "--granularity needs 1, 2, 4"},
      {{"--clock", "2024-13-01 00:00:00", "modes"}, "--clock needs"},
      {{"--clock", "2023-02-29 12:00:00", "modes"}, "--clock needs"},  // not a leap year
      {{"--clock", "1979-12-31 23:59:59", "modes"}, "--clock needs"},  // before DOS's dates
      {{"--clock", "2024-01-01 24:00:00", "modes"}, "--clock needs"},
      {{"--clock", "2024-01-01T00:00:00", "modes"}, "--clock needs"},
      {{"--clock", "2024-1-01 00:00:00", "modes"}, "--clock needs"},
      {{"--modes", "xyz", "modes"}, "--modes: "},
      {{"--headless=yes", "modes"}, "--headless takes no value"},
      {{"--dir", "/nonexistent-zepa-folder", "modes"}, "\"/nonexistent-zepa-folder\""},
      {{"--input", "script.txt", "modes"}, "--input and --wav need --headless"},
      {{"--wav", "out.wav", "modes"}, "--input and --wav need --headless"},
      {{"--headless", "modes"}, "--headless needs --input FILE"},
      {{"--headless"}, "--headless needs --input FILE"},
      {{"--headless", "--input", script, "--scale", "2", "modes"},
       "--scale and --fullscreen need the window"},
      {{"--headless", "--input", script, "--fullscreen", "modes"},
       "--scale and --fullscreen need the window"},
      {{"--headless", "--input", script, "--record", "session.zin", "modes"},
       "--record needs the window"},
      {{"--record"}, "--record needs FILE"},
      {{"--headless", "--input", "/nonexistent-zepa-script", "modes"}, "cannot read"},
      {{"--headless", "--input", "/", "modes"}, "input script \"/\" is a directory"},
      {{"--headless", "--input", "/dev/zero", "modes"}, "input script \"/dev/zero\" is a device"},
      {{"nosuchcommand"}, "unknown command \"nosuchcommand\""},
      {{"modes", "extra"}, "wrong arguments for modes"},
  };
  for (const BadCase& c : cases) {
    ZepaRun run = RunZepa(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments[0];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments[0] << ": " << run.err;
  }
}

// A recording that cannot be made (no such folder) or not completed (a full device) is a fatal
// end, status 1, not a bad command line.
TEST(CommandLine, AWavFileThatCannotBeWrittenEndsWithStatus1) {
  const std::string script = WriteTempFile("wav_script.txt", "wait 1\n");
  for (const char* path : {"/nonexistent-zepa-folder/a.wav", "/dev/full"}) {
    ZepaRun run = RunZepa({"--headless", "--input", script, "--wav", path, "modes"});
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_NE(run.err.find("zepa: cannot write \"" + std::string(path) + "\""),
              std::string::npos)
        << path << ": " << run.err;
  }
}

TEST(CommandLine, NamesTheBadLineOfAnInputScript) {
  std::string script = WriteTempFile("bad_script.txt", "# a comment\nwait 10\nmove 3\nwait 1\n");
  ZepaRun run = RunZepa({"--headless", "--input", script, "modes"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(script + ": line 3: move needs X and Y"), std::string::npos) << run.err;
}

// A script that is not a text file of lines, or too large to be one, is refused with what is
// wrong with it; lines may end with LF, CR LF or a CR alone.
TEST(CommandLine, RefusesInputScriptsThatAreNoTextFiles) {
  // In this test process's own folder, so that two test runs at once cannot meet there.
  const std::string fifo = WriteTempFile("script_fifo", "");
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path, message;
  } cases[] = {
      {fifo, "\" is a FIFO"},
      {WriteTempFile("huge_script.txt", std::string((16 << 20) + 1, '#')), "is larger than 16 MiB"},
      {WriteTempFile("nul_script.txt", std::string("wait 10\nwait\0 10\n", 16)),
       "line 2: a NUL byte"},
      {WriteTempFile("bom_script.txt", "\xEF\xBB\xBFwait 10\n"), "line 1: a byte-order mark"},
      {WriteTempFile("utf16_script.txt", std::string("\xFF\xFEw\0", 4)), "line 1: a NUL byte"},
  };
  for (const auto& c : cases) {
    ZepaRun run = RunZepa({"--headless", "--input", c.path, "modes"});
    EXPECT_EQ(run.status, 2) << c.path;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.path << ": " << run.err;
  }
  std::filesystem::remove(fifo);
  for (const char* ends : {"\r", "\r\n", "\n"}) {
    const std::string script = WriteTempFile(
        "ends_script.txt", std::string("wait 10") + ends + "# comment" + ends + "wait 5");
    EXPECT_EQ(RunZepa({"--headless", "--input", script, "modes"}).status, 0);
  }
}

// Without a display SDL would pick a video driver that shows nothing: the window front end
// refuses to start instead of running unseen.
TEST(CommandLine, WithoutADisplayTheWindowIsRefused) {
  const char* saved[] = {std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                         std::getenv("SDL_VIDEODRIVER")};
  const std::string kept[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "",
                              saved[2] ? saved[2] : ""};
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ZepaRun run = RunZepa({});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zepa: cannot open a window (neither DISPLAY nor WAYLAND_DISPLAY is "
                         "set): use --headless or set DISPLAY"),
            std::string::npos)
      << run.err;
  setenv("DISPLAY", ":zepa-none", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  run = RunZepa({});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zepa: cannot open a window (SDL has only the dummy video driver): "
                         "use --headless or set DISPLAY"),
            std::string::npos)
      << run.err;
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  for (int i = 0; i < 3; ++i) {
    if (saved[i])
      setenv(names[i], kept[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

// Each option the help text lists is one the program takes: given with a sample value
// before --help, the command line must still be accepted.
TEST(CommandLine, HelpListsOptionsTheProgramTakes) {
  ZepaRun help = RunZepa({"--help"});
  ASSERT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage:", 0), 0u);
  EXPECT_NE(help.out.find("modes"), std::string::npos);
  EXPECT_EQ(RunZepa({"-h"}).out, help.out);

  std::string script = WriteTempFile("empty_script.txt", "");
  const std::pair<std::string, std::string> samples[] = {
      {"DIR", "/tmp"}, {"FILE", script},
      {"N", "2"},      {"LIST", "111:640x480x16:565"},
      {"KB", "4"},     {"\"YYYY-MM-DD HH:MM:SS\"", "2024-02-29 23:59:59"},
      {"BITS", "24"},
  };
  std::istringstream lines(help.out);
  std::string line;
  int options = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("  --", 0) != 0) continue;
    std::istringstream words(line);
    std::string option, argument;
    words >> option >> argument;
    std::vector<std::string> arguments{option};
    for (const auto& [placeholder, value] : samples) {
      if (line.find("  " + option + " " + placeholder) == 0) arguments.push_back(value);
    }
    if (option == "--headless" || option == "--input" || option == "--wav") {
      arguments.insert(arguments.begin(), {"--headless", "--input", script});
    }
    arguments.push_back("--help");
    ZepaRun run = RunZepa(arguments);
    EXPECT_EQ(run.status, 0) << line << ": " << run.err;
    ++options;
  }
  EXPECT_GE(options, 9);
}

TEST(CommandLine, ModesListsTheConfiguredCard) {
  ZepaRun run = RunZepa({"--modes", "111:640x480x16:565,101:640x480x8,500:320x200x8",
                         "--granularity", "4", "--dir", "/tmp", "modes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "640x480 8 Bits (101h)\n640x480 16 Bits (111h)\n");
}

// A command-line tool does not wait for a key: without the VESA extension it fails at once.
TEST(CommandLine, ModesWithoutVesaFailsAtOnce) {
  ZepaRun run = RunZepa({"--no-vbe", "modes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "VESA not supported\n");
  EXPECT_EQ(run.out, "");
}

// The desktop reports a missing VESA extension on the console, which headless runs echo, waits
// for a key and ends as a failure; without a key the spent input ends it.
TEST(CommandLine, DesktopWithoutVesaReportsWaitsAndFails) {
  ZepaRun keyed = RunZepa({"--headless", "--no-vbe", "--input",
                           WriteTempFile("key.txt", "wait 500\nkey a\nwait 100\n")});
  EXPECT_EQ(keyed.status, 1) << keyed.err;
  EXPECT_NE(keyed.out.find("VESA not supported"), std::string::npos) << keyed.out;
  EXPECT_EQ(keyed.err, "zepa: VESA not supported\n");

  ZepaRun unkeyed =
      RunZepa({"--headless", "--no-vbe", "--input", WriteTempFile("nothing.txt", "")});
  EXPECT_EQ(unkeyed.status, 124);
  EXPECT_NE(unkeyed.out.find("VESA not supported"), std::string::npos) << unkeyed.out;
}

TEST(CommandLine, DesktopWithoutA640x480x16ModeFails) {
  ZepaRun run = RunZepa({"--headless", "--modes", "101:640x480x8,110:640x480x15", "--input",
                         WriteTempFile("nothing.txt", "")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("VESA: Mode not found"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "zepa: VESA: Mode not found\n");
}

}  // namespace
}  // namespace zepa_test

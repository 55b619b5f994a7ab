// The Linux programs where their files or their console are not plain
// files: FIFOs at an output, a disk that fills, a huge image, memory that
// runs out, standard output that cannot be written. The suite is not run
// against the Windows programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/e2e.h"

namespace {

using fixture::numbered_file;
using fixture::pause_text;
using fixture::side;
using fixture::with_files;

// The programs are built with the tests' flags: under AddressSanitizer,
// whose shadow memory takes more address space than any limit below.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_limits_work = false;
#else
constexpr bool address_space_limits_work = true;
#endif

const std::string& carve_banner = fixture::carve_banner;
const std::string& weave_banner = fixture::weave_banner;

const std::vector<side> two_files{with_files({numbered_file(0, 40000), numbered_file(1, 300)})};

// A folder with game.fds, and with its split when `split` is set.
fixture::scratch_folder folder_with_image(bool split) {
  auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(two_files, false));
  if (split) {
    EXPECT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
  }
  return folder;
}

// The program run under a shell's limits: `limits` are shell commands
// (ulimit, trap) that the program's own shell carries out first.
fixture::run_result run_limited(const fixture::scratch_folder& folder, const std::string& program,
                                const std::string& limits, const std::string& input) {
  return folder.run("(" + limits + "; exec timeout 10 " + fixture::program(program) + ")", input);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each output of the two programs, with the message that refuses it.
struct output_case {
  const char* name;
  const char* program;
  std::string fifo;
  bool split_first;
  std::string tail;  // the console's end
};

std::vector<output_case> outputs() {
  return {
      {"the merger's output", "diskweave", "new.fds", true,
       weave_banner + "Error opening new.fds.\n Spelling? Write-protected?\n" + pause_text},
      {"the file list", "diskcarve", "filelist.txt", false,
       " (best if filenames don't have spaces)\nError opening FILELIST.TXT.\n Is filelist.txt read-only?\n" +
           pause_text},
      {"a dump file", "diskcarve", "00.dka", false,
       "00.dka\nCannot save to file 00.dka\n Read-only set? Not enough disk space?\n" + pause_text},
  };
}

TEST(LinuxProgram, AFifoAtAnyOutputIsRefusedAtOnceWithOrWithoutAReader) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  for (const auto& c : outputs()) {
    for (const bool reader : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reader ? ", a reader waiting" : ", no reader"));
      const auto folder = folder_with_image(c.split_first);
      const std::string fifo = folder.path() + "/" + c.fifo;
      std::filesystem::remove(fifo);
      ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
      const int reading = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      const auto start = std::chrono::steady_clock::now();
      const auto result = folder.run("timeout 10 " + fixture::program(c.program), c.program == std::string("diskweave") ? "new.fds\n" : "game.fds\n");
      EXPECT_LT(seconds_since(start), 3.0);
      if (reading >= 0) {
        char byte;
        EXPECT_LE(read(reading, &byte, 1), 0) << "nothing written into the FIFO";
        close(reading);
      }
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(result.console.ends_with(c.tail)) << result.console;
      EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    }
  }
}

// A disk that fills during a write, as the file size limit makes it at a
// known moment: the failure is reported with the output's message. A dump
// file of the splitter, written in place, holds only the bytes written,
// none of an earlier file's past them; the merger's image leaves the older
// file byte for byte and no new file.
TEST(LinuxProgram, AWriteThatFillsTheDiskIsReportedAndLeavesOnlyTheBytesWritten) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  // The limit holds the console's text and the list, not the large file.
  const std::size_t limit = 16 * 512;  // in the 512-byte blocks of ulimit -f
  const bytes image = fixture::image(two_files, false);
  const struct {
    const char* name;
    const char* program;
    std::string output;
    std::string tail;
    bytes whole;  // what the output holds after a run with room
  } cases[] = {
      {"a dump file", "diskcarve", "00.dka", "00.dka\nError closing 00.dka file.\n Not enough disk space?\n" + pause_text,
       two_files[0].files[0].data},
      {"the merger's output", "diskweave", "new.fds",
       weave_banner + "ERROR! Cannot write new.fds.\n Not enough disk space?\n" + pause_text, image},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool merge = c.program == std::string("diskweave");
    const auto folder = folder_with_image(merge);
    folder.write(c.output, bytes(3 * limit, 'z'));
    const auto before = folder.files();
    const auto result = run_limited(folder, c.program, "trap '' XFSZ; ulimit -f 16", merge ? "new.fds\n" : "game.fds\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.console.ends_with(c.tail)) << result.console;
    if (merge) {
      fixture::expect_same_files(folder.files(), before);
    } else {
      EXPECT_EQ(folder.files().at(c.output), bytes(c.whole.begin(), c.whole.begin() + limit));
    }
  }
}

TEST(LinuxProgram, AHugeImageIsRefusedWithoutBeingRead) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = fixture::test_folder();
  const std::string name = folder.path() + "/game.fds";
  std::ofstream(name, std::ios::binary).write("FDS\x1a", 4);
  std::filesystem::resize_file(name, std::uint64_t{1} << 30);  // sparse: no disk space taken
  const auto start = std::chrono::steady_clock::now();
  // Far less memory than the image's size: reading it whole would fail.
  const auto result =
      run_limited(folder, "diskcarve", address_space_limits_work ? "ulimit -v 100000" : ":", "game.fds\n");
  EXPECT_LT(seconds_since(start), 1.0);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, carve_banner + "Image game.fds has more than 255 sides.\n"
                                           " A file list holds 255 sides at most.\n" + pause_text);
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/filelist.txt"));
  std::filesystem::remove(name);
}

// An image of the largest size, 255 sides, under an address space too small
// to hold it: the allocation that reads it fails.
TEST(LinuxProgram, MemoryThatRunsOutEndsTheRunWithAMessageAndStatusOne) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  if (!address_space_limits_work) GTEST_SKIP() << "no address space limit under the sanitizers";
  const auto folder = fixture::test_folder();
  const std::string name = folder.path() + "/game.fds";
  std::ofstream(name, std::ios::binary).put(1);
  std::filesystem::resize_file(name, std::uint64_t{255} * 65500);
  const auto result = run_limited(folder, "diskcarve", "ulimit -v 12000", "game.fds\n");
  EXPECT_EQ(result.status, 1);
  // The console holds standard error too: nothing is there but the run's text.
  EXPECT_EQ(result.console, carve_banner + "ERROR! Not enough memory.\n" + pause_text);
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/filelist.txt"));
  std::filesystem::remove(name);
}

// The work is done, and the status tells that its text was lost; nothing
// goes to standard error.
TEST(LinuxProgram, AConsoleThatCannotBeWrittenEndsTheRunWithStatusOne) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* program : {"diskcarve", "diskweave"}) {
    SCOPED_TRACE(program);
    const bool merge = program == std::string("diskweave");
    const auto expected = folder_with_image(merge);
    const std::string input = merge ? "new.fds\n" : "game.fds\n";
    ASSERT_EQ(expected.run(fixture::program(program), input).status, 0);
    const auto folder = folder_with_image(merge);
    // Standard output to the full disk; standard error stays the console.
    const auto result = folder.run("(exec " + fixture::program(program) + " > /dev/full)", input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, "");
    fixture::expect_same_files(folder.files(), expected.files());
  }
}

}  // namespace

// The Linux programs where their files or their console are not plain
// files: FIFOs at an output, a disk that fills, a huge image, memory that
// runs out, standard output that cannot be written. The suite is not run
// against the Windows programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/child_process.h"
#include "tests/e2e.h"
#include "tests/small_disk.h"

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

// A hard link of a leftover's name is a regular file of that form: the
// merge removes that name, and the link's other name keeps its bytes. A
// symbolic link of that name stays.
TEST(LinuxProgram, AHardLinkNamedLikeALeftoverLosesThatNameOnly) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = folder_with_image(true);
  folder.write("kept.bin", std::string("the user's bytes"));
  const std::string in = folder.path() + "/";
  std::filesystem::create_hard_link(in + "kept.bin", in + "new.fds.diskweave-part-7-1");
  std::filesystem::create_symlink("kept.bin", in + "new.fds.diskweave-part-7-2");
  const auto result = folder.run(fixture::program("diskweave") + " --no-pause new.fds", "");
  EXPECT_EQ(result.status, 0) << result.console;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(in + "new.fds.diskweave-part-7-1")));
  EXPECT_TRUE(std::filesystem::is_symlink(in + "new.fds.diskweave-part-7-2"));
  EXPECT_EQ(fixture::to_string(folder.files().at("kept.bin")), "the user's bytes");
  EXPECT_EQ(std::filesystem::hard_link_count(in + "kept.bin"), 1u);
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

// A file that is there but cannot be read is refused, never taken as
// absent. The programs run as a user without the right to read it; as
// root, who may read any file, as the user nobody.
TEST(LinuxProgram, AFileThatIsThereButCannotBeReadStopsTheRun) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  side with_hidden = with_files({numbered_file(0, 30), numbered_file(1, 20)}, 1);
  with_hidden.rest = {0x12, 0x34, 0x56};
  const std::string except = "src.fds\r\n00.dka       FILE0   \r\n";
  const struct {
    const char* name;
    const char* program;
    std::string unreadable;
    std::string message;
  } cases[] = {
      {"the exceptions list", "diskweave", "except.txt", "Error opening except.txt.\n Correct spelling?\n"},
      {"the file list", "diskweave", "filelist.txt", weave_banner + "Error opening filelist.txt.\n Correct spelling?\n"},
      {"a hidden file's dump file", "diskweave", "01.dka", weave_banner + "ERROR! Cannot open file 01.dka!.\n The file is there but cannot be read.\n"},
      {"a counted file's dump file", "diskweave", "00.dka", weave_banner + "ERROR! Cannot open file 00.dka!.\n The file is there but cannot be read.\n"},
      {"a rest file", "diskweave", "REST.dka", weave_banner + "ERROR! Cannot open file REST.dka!.\n The file is there but cannot be read.\n"},
      {"an image that except.txt reads", "diskweave", "src.fds",
       "Exceptions list found!\n[00.dka]\nSide:a\nError opening src.fds.\n Correct spelling?\n"},
      {"the image to split", "diskcarve", "game.fds", carve_banner + "Error opening file.game.fds\n Correct spelling?\n"},
  };
  const std::string as_another_user = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = fixture::test_folder();
    folder.write("game.fds", fixture::image({with_hidden}, false));
    ASSERT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
    if (c.unreadable == "except.txt" || c.unreadable == "src.fds") {
      folder.write("src.fds", fixture::image({with_hidden}, false));
      folder.write("except.txt", except);
    }
    const auto before = folder.files();
    const std::string name = folder.path() + "/" + c.unreadable;
    ::chmod(folder.path().c_str(), 0777);
    ::chmod(name.c_str(), 0);
    const bool carve = c.program == std::string("diskcarve");
    const auto result = folder.run(as_another_user + fixture::program(c.program), carve ? "game.fds\n" : "new.fds\n");
    ::chmod(name.c_str(), 0644);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, c.message + pause_text);
    fixture::expect_same_files(folder.files(), before);
  }
}

}  // namespace

namespace {

using fixture::small_disk;

// The disk fills while the merger writes its image: the older image of
// the output's name stays byte for byte, and no new file is left; with no
// older image, no file of the name is left either.
TEST(LinuxProgram, AMergeOntoAFullDiskKeepsTheOlderImageAndLeavesNoNewFile) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = fixture::test_folder();
  small_disk disk(folder.path() + "/disk");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.why() << ")";
  for (const bool older : {true, false}) {
    SCOPED_TRACE(older ? "over an older image" : "with no older image");
    const fixture::scratch_folder work(folder.path() + "/disk", older ? "older" : "none");
    work.write("game.fds", fixture::image({with_files({numbered_file(0, 60000)})}, false));
    ASSERT_EQ(work.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
    if (older) work.write("old.fds", bytes(65500, 'o'));
    ASSERT_TRUE(disk.leave_room(16 * 1024));
    const auto before = work.files();
    const auto result = run_limited(work, "diskweave", "true", "old.fds\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.console.ends_with("ERROR! Cannot write old.fds.\n Not enough disk space?\n" + pause_text))
        << result.console;
    fixture::expect_same_files(work.files(), before);
    ASSERT_TRUE(disk.leave_room(1024 * 1024));
  }
}

// The bytes of one file, read in one piece.
bytes whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  bytes data(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return data;
}

// The new files of the output beside it, as a merge names them:
// "out.fds.diskweave-part-<run>-<count>".
std::vector<std::string> new_files_of(const std::string& folder, const std::string& output) {
  static const std::regex form(R"(\.diskweave-part-[0-9]+-[0-9]+)");
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string last = entry.path().filename().string();
    if (last.starts_with(output) && std::regex_match(last.substr(output.size()), form)) found.push_back(last);
  }
  return found;
}

// A large merge killed at random moments (the system shutting down, an
// out-of-memory kill): the output's name holds the older image or the
// whole new one each time, never a mix; the next run removes a new file
// left behind.
TEST(LinuxProgram, ALargeMergeKilledAtAnyMomentLeavesTheOlderImageOrTheNewOne) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = fixture::test_folder();
  std::vector<side> sides;
  for (int i = 0; i < 150; ++i) sides.push_back(with_files({numbered_file(0, 30000), numbered_file(1, 35000)}));
  const bytes image = fixture::image(sides, true);
  folder.write("game.fds", image);
  ASSERT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
  const bytes older(image.size() / 2, 'o');
  folder.write("answer.txt", "old.fds\n");
  const std::string program = fixture::built_program("diskweave");
  const auto merge = [&]() {
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(folder.path().c_str()) != 0) _exit(126);
      const int in = open("answer.txt", O_RDONLY);
      const int out = open("/dev/null", O_WRONLY);
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  };
  // How long one whole merge takes here.
  folder.write("old.fds", older);
  const auto start = std::chrono::steady_clock::now();
  const pid_t whole = merge();
  int raw = 0;
  waitpid(whole, &raw, 0);
  const double took = seconds_since(start);
  const std::string output = folder.path() + "/old.fds";
  ASSERT_EQ(whole_file(output), image);

  std::srand(static_cast<unsigned>(std::time(nullptr)));
  int olds = 0, news = 0;
  for (int i = 0; i < 20; ++i) {
    folder.write("old.fds", older);
    const pid_t child = merge();
    const auto wait_us = static_cast<useconds_t>(took * 1.2e6 * (std::rand() % 1000) / 1000.0);
    ::usleep(wait_us);
    kill(child, SIGKILL);
    waitpid(child, &raw, 0);
    const bytes now = whole_file(output);
    SCOPED_TRACE("killed after " + std::to_string(wait_us) + " us");
    EXPECT_TRUE(now == older || now == image) << now.size() << " bytes, neither image";
    (now == older ? olds : news) += 1;
  }
  std::cout << "killed " << olds << " times before the rename, " << news << " after\n";
  const pid_t last = merge();
  waitpid(last, &raw, 0);
  EXPECT_EQ(whole_file(output), image);
  EXPECT_EQ(new_files_of(folder.path(), "old.fds"), std::vector<std::string>{})
      << "left by a killed run, and not removed by the next";
}


using fixture::start_in;
using fixture::status_of;

// Two merges of one output at once, from two folders that hold splits of
// two images: the first, slowed at each flush, renames its image after
// the second has opened, written and renamed its own. Neither takes the
// other's new file: each reports its own image put in place, the image
// renamed last stands whole, and no new file is left.
TEST(LinuxProgram, TwoMergesOfOneOutputAtOnceEachPutTheirOwnImageInPlace) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  if (std::system("strace -o /dev/null -e inject=fsync:delay_enter=1000 true > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no strace that delays a system call is here";
  }
  const auto folder = fixture::test_folder();
  const fixture::scratch_folder first(folder.path(), "first");
  const fixture::scratch_folder second(folder.path(), "second");
  const fixture::scratch_folder shared(folder.path(), "shared");
  const bytes first_image = fixture::image({with_files({numbered_file(0, 50000), numbered_file(1, 3000)})}, false);
  const bytes second_image = fixture::image({with_files({numbered_file(0, 2000)})}, false);
  for (const auto& [at, image] : {std::pair{&first, &first_image}, std::pair{&second, &second_image}}) {
    at->write("game.fds", *image);
    ASSERT_EQ(at->run(fixture::program("diskcarve"), "game.fds\n").status, 0);
    at->write("answer.txt", "../shared/out.fds\n");
  }
  shared.write("out.fds", "the older image");
  const std::string program = fixture::built_program("diskweave");
  // A leak check cannot run under strace: a sanitized build skips it there.
  const pid_t slowed = start_in(first.path(), "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -o /dev/null "
                                              "-e inject=fsync:delay_enter=1500000 '" +
                                                  program + "' < answer.txt > console.txt 2>&1");
  const auto start = std::chrono::steady_clock::now();
  while (new_files_of(shared.path(), "out.fds").empty() && seconds_since(start) < 10) ::usleep(1000);
  ASSERT_EQ(new_files_of(shared.path(), "out.fds").size(), 1u) << "the first merge's new file";
  const auto fast = second.run(program, "../shared/out.fds\n");
  EXPECT_EQ(fast.status, 0);
  EXPECT_TRUE(fast.console.ends_with(fixture::weave_success)) << fast.console;
  EXPECT_EQ(whole_file(shared.path() + "/out.fds"), second_image) << "the second merge's image, renamed first";
  EXPECT_EQ(status_of(slowed), 0);
  const bytes console = whole_file(first.path() + "/console.txt");
  EXPECT_TRUE(std::string(console.begin(), console.end()).ends_with(fixture::weave_success));
  EXPECT_EQ(whole_file(shared.path() + "/out.fds"), first_image) << "the first merge's image, renamed last";
  EXPECT_EQ(new_files_of(shared.path(), "out.fds"), std::vector<std::string>{});
}

// A folder that can be written but not read (a drop folder, 0733): the
// image's rename is done, its folder cannot be opened to be flushed. The
// run says so and ends with status 0, and the image is in place. Run as
// another user, since the owner's rights go past the mode.
TEST(LinuxProgram, AMergeIntoAFolderThatCannotBeReadSaysTheImageIsInPlace) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  std::string as_another_user;
  if (::geteuid() == 0) {
    if (std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true > /dev/null 2>&1") == 0) {
      as_another_user = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    } else if (std::system("su nobody -s /bin/sh -c true > /dev/null 2>&1") == 0) {
      as_another_user = "su nobody -s /bin/sh -c ";
    } else {
      GTEST_SKIP() << "neither setpriv nor su runs a program as another user here";
    }
  }
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "over an older image" : "with none");
    auto folder = fixture::test_folder();
    ::chmod(folder.path().c_str(), 0755);
    const fixture::scratch_folder work(folder.path(), "work");
    const fixture::scratch_folder drop(folder.path(), "drop");
    const bytes image = fixture::image(two_files, false);
    work.write("game.fds", image);
    ASSERT_EQ(work.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
    if (older) drop.write("out.fds", "the older image");
    ::chmod(work.path().c_str(), 0755);
    // Root gives the folder to no one; its owner keeps only write and search.
    ::chmod(drop.path().c_str(), ::geteuid() == 0 ? 0733 : 0333);
    if (older) ::chmod((drop.path() + "/out.fds").c_str(), 0666);
    const std::string command = fixture::program("diskweave");
    const auto result =
        work.run(as_another_user.starts_with("su ") ? as_another_user + "'" + command + "'" : as_another_user + command,
                 "../drop/out.fds\n");
    ::chmod(drop.path().c_str(), 0755);
    EXPECT_EQ(result.status, 0) << result.console;
    EXPECT_NE(result.console.find("WARNING! ../drop/out.fds is in place, but its folder could not be flushed:\n"
                                  " the rename may not be on disk yet.\n"),
              std::string::npos)
        << result.console;
    EXPECT_TRUE(result.console.ends_with(fixture::weave_success)) << result.console;
    EXPECT_EQ(whole_file(drop.path() + "/out.fds"), image);
    EXPECT_EQ(new_files_of(drop.path(), "out.fds"), std::vector<std::string>{});
  }
}

}  // namespace

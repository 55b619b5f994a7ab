// The Linux programs where runs meet each other, a signal or a fault of the
// system, for real: a merge while a split works in its folder, two merges
// of one image and patch at once, runs killed at any moment, a console
// whose reader is gone, a hang-up that the caller ignores, a quota met at
// a create. Not run against the Windows programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <variant>

#include "tests/bps_reader.h"
#include "tests/child_process.h"
#include "tests/e2e.h"
#include "tests/small_disk.h"

namespace {

using fixture::numbered_file;
using fixture::side;
using fixture::with_files;

const std::string waiting = "Waiting for the split or merge that works in this folder...\n";

bool strace_delays() {
  static const bool works =
      std::system("strace -o /dev/null -e inject=fsync:delay_enter=1000 true > /dev/null 2>&1") == 0;
  return works;
}

// The program run by strace, in the place of the shell that starts it. A
// leak check cannot run under strace: a sanitized build skips it there.
std::string under_strace(const std::string& options, const std::string& program) {
  return "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" exec strace -f -o /dev/null " + options + " '" +
         fixture::built_program(program) + "'";
}

bytes whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  return bytes(text.begin(), text.end());
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using fixture::start_in;
using fixture::status_of;

// Waits until `done` holds, at most ten seconds; whether it did.
template <typename check>
bool wait_until(check done) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (seconds_since(start) > 10) return false;
    ::usleep(500);
  }
  return true;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Two disks of different shapes, so that files of both in one image show.
const std::vector<side> disk_a{with_files({numbered_file(0, 3000), numbered_file(1, 20000), numbered_file(2, 700)}),
                               with_files({numbered_file(0, 9000)})};
const std::vector<side> disk_b{with_files({numbered_file(0, 500), numbered_file(1, 1500)}),
                               with_files({numbered_file(0, 40000), numbered_file(1, 20)})};

// A split slowed at each flush holds the folder: a merge started then says
// once that it waits, and merges the whole new split.
TEST(LinuxProgram, AMergeWhileASplitWorksInItsFolderWaitsAndMergesTheWholeSplit) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  if (!strace_delays()) GTEST_SKIP() << "no strace that delays a system call is here";
  const auto folder = fixture::test_folder();
  const bytes a = fixture::image(disk_a, false);
  const bytes b = fixture::image(disk_b, false);
  folder.write("a.fds", a);
  folder.write("b.fds", b);
  ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause a.fds", "").status, 0);
  const pid_t split = start_in(folder.path(), under_strace("-e inject=fsync:delay_enter=700000", "diskcarve") +
                                                  " --no-pause b.fds > split.txt 2>&1");
  // The list says it is not finished once the split holds the folder.
  const std::string list = folder.path() + "/filelist.txt";
  ASSERT_TRUE(wait_until([&] {
    const bytes now = whole_file(list);
    return now.size() > 7 && now[7] == 0;
  }));
  const auto merge = folder.run(fixture::program("diskweave") + " --no-pause new.fds", "");
  EXPECT_EQ(merge.status, 0) << merge.console;
  EXPECT_TRUE(merge.console.starts_with(waiting)) << merge.console;
  EXPECT_EQ(count_of(merge.console, waiting), 1u);
  EXPECT_EQ(whole_file(folder.path() + "/new.fds"), b);
  EXPECT_EQ(status_of(split), 0);
}

// Ctrl-C ends a wait for the folder as it ends a pause: the run ends as
// the signal ends it, having written nothing.
TEST(LinuxProgram, CtrlCEndsTheWaitForAFolderThatAnotherRunHolds) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  if (std::system("flock -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no flock(1) to hold a folder";
  const auto folder = fixture::test_folder();
  folder.write("a.fds", fixture::image(disk_a, false));
  ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause a.fds", "").status, 0);
  const auto before = folder.files();
  const pid_t holder = start_in(folder.path(), "exec flock . sleep 5");
  ASSERT_TRUE(wait_until([&] { return std::system(("flock -n '" + folder.path() + "' true").c_str()) != 0; }));
  const pid_t merge = start_in(folder.path(), "exec '" + fixture::built_program("diskweave") +
                                                  "' --no-pause new.fds > console.txt 2>&1");
  ASSERT_TRUE(wait_until([&] {
    const bytes console = whole_file(folder.path() + "/console.txt");
    return std::string(console.begin(), console.end()).find(waiting) != std::string::npos;
  }));
  EXPECT_EQ(kill(merge, SIGINT), 0);
  EXPECT_EQ(status_of(merge), 128 + SIGINT);
  kill(holder, SIGTERM);
  status_of(holder);
  std::filesystem::remove(folder.path() + "/console.txt");
  fixture::expect_same_files(folder.files(), before);
}

// Splits of two disks in turn in one folder, and merges of it meanwhile:
// each merge gives the image of one split, whole, with status 0.
TEST(LinuxProgram, MergesAgainstSplitsOfAnotherDiskInTheFolderGiveOneSplitsImage) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = fixture::test_folder();
  const bytes a = fixture::image(disk_a, false);
  const bytes b = fixture::image(disk_b, false);
  folder.write("a.fds", a);
  folder.write("b.fds", b);
  ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause a.fds", "").status, 0);
  const std::string carve = fixture::program("diskcarve");
  const pid_t splits = start_in(folder.path(), "while [ ! -e stop ]; do " + carve + " --no-pause b.fds > /dev/null; " +
                                                   carve + " --no-pause a.fds > /dev/null; done");
  int of_a = 0, of_b = 0;
  const std::string merge = fixture::program("diskweave") + " --no-pause new.fds > console.txt";
  for (int i = 0; i < 300; ++i) {
    const int status = std::system(("cd '" + folder.path() + "' && " + merge).c_str());
    const bytes image = whole_file(folder.path() + "/new.fds");
    SCOPED_TRACE("merge " + std::to_string(i));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(image == a || image == b) << image.size() << " bytes, neither split's image";
    (image == a ? of_a : of_b) += 1;
    if (HasFailure()) break;
  }
  folder.write("stop", "");
  EXPECT_EQ(status_of(splits), 0);
  std::cout << "merged " << of_a << " times the one disk, " << of_b << " times the other\n";
}

// The split of another disk over an older split, killed at random moments:
// a merge of the folder then gives the older image or the new one, or
// refuses a list that is not finished; never a mix.
TEST(LinuxProgram, ASplitKilledAtAnyMomentLeavesTheOlderSplitOrTheNewOrAListRefused) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = fixture::test_folder();
  std::vector<side> many_a, many_b;
  for (int i = 0; i < 40; ++i) {
    many_a.push_back(with_files({numbered_file(0, 30000), numbered_file(1, 2000)}));
    many_b.push_back(with_files({numbered_file(0, 700), numbered_file(1, 35000), numbered_file(2, 9)}));
  }
  const bytes a = fixture::image(many_a, false);
  const bytes b = fixture::image(many_b, false);
  folder.write("a.fds", a);
  folder.write("b.fds", b);
  const std::string carve = fixture::built_program("diskcarve");
  const auto split = [&](const char* image) {
    return start_in(folder.path(), "exec '" + carve + "' --no-pause " + image + " > /dev/null");
  };
  ASSERT_EQ(status_of(split("a.fds")), 0);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(status_of(split("b.fds")), 0);
  const double took = seconds_since(start);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  int olds = 0, news = 0, refused = 0;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(status_of(split("a.fds")), 0);
    const pid_t child = split("b.fds");
    const auto wait_us = static_cast<useconds_t>(took * 1.2e6 * (std::rand() % 1000) / 1000.0);
    ::usleep(wait_us);
    kill(child, SIGKILL);
    status_of(child);
    SCOPED_TRACE("killed after " + std::to_string(wait_us) + " us");
    const auto merge = folder.run(fixture::program("diskweave") + " --no-pause new.fds", "");
    const bytes image = whole_file(folder.path() + "/new.fds");
    if (merge.status == 0) {
      EXPECT_TRUE(image == a || image == b) << image.size() << " bytes, neither split's image";
      (image == a ? olds : news) += 1;
    } else {
      EXPECT_NE(merge.console.find("is not finished: its side count is 0."), std::string::npos) << merge.console;
      refused += 1;
    }
    std::filesystem::remove(folder.path() + "/new.fds");
  }
  std::cout << "the older split " << olds << " times, the new " << news << ", refused " << refused << "\n";
}

// A split onto a disk that fills at its dump files, over an older split:
// the list says it is not finished, and the merge refuses it.
TEST(LinuxProgram, ASplitThatFillsTheDiskLeavesAListThatTheMergeRefuses) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = fixture::test_folder();
  fixture::small_disk disk(folder.path() + "/disk");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.why() << ")";
  const fixture::scratch_folder work(folder.path() + "/disk", "work");
  work.write("a.fds", fixture::image(disk_a, false));
  ASSERT_EQ(work.run(fixture::program("diskcarve") + " --no-pause a.fds", "").status, 0);
  work.write("b.fds", fixture::image(disk_b, false));
  ASSERT_TRUE(disk.leave_room(16 * 1024));
  const auto split = work.run(fixture::program("diskcarve") + " --no-pause b.fds", "");
  EXPECT_EQ(split.status, 1);  // its console, captured on the same disk, may be lost
  ASSERT_TRUE(disk.leave_room(1024 * 1024));
  EXPECT_EQ(whole_file(work.path() + "/filelist.txt").at(7), 0);
  const auto merge = work.run(fixture::program("diskweave") + " --no-pause new.fds", "");
  EXPECT_EQ(merge.status, 1);
  EXPECT_NE(merge.console.find("ERROR! filelist.txt is not finished: its side count is 0.\n"), std::string::npos)
      << merge.console;
}

// Two merges with --from of one image at once, from folders split from two
// disks: the first, slowed at each flush, has renamed its image when the
// second starts. The second waits for the first's patch, then puts its own
// image and patch in place: the patch beside the image is its own.
TEST(LinuxProgram, TwoMergesWithFromOfOneImageAtOnceLeaveOneRunsImageAndPatch) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  if (!strace_delays()) GTEST_SKIP() << "no strace that delays a system call is here";
  const auto folder = fixture::test_folder();
  const fixture::scratch_folder first(folder.path(), "first");
  const fixture::scratch_folder second(folder.path(), "second");
  const fixture::scratch_folder shared(folder.path(), "shared");
  const bytes first_image = fixture::image(disk_a, true);
  const bytes second_image = fixture::image(disk_b, true);
  for (const auto& [at, image] : {std::pair{&first, &first_image}, std::pair{&second, &second_image}}) {
    at->write("game.fds", *image);
    ASSERT_EQ(at->run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
  }
  shared.write("out.fds", "the older image");
  shared.write("out.bps", "the older patch");
  const std::string output = shared.path() + "/out.fds";
  const pid_t slowed = start_in(first.path(), under_strace("-e inject=fsync:delay_enter=500000", "diskweave") +
                                                  " --no-pause --from game.fds ../shared/out.fds > console.txt 2>&1");
  ASSERT_TRUE(wait_until([&] { return whole_file(output) == first_image; })) << "the first merge's image";
  const auto fast = second.run(fixture::program("diskweave") + " --no-pause --from game.fds ../shared/out.fds", "");
  EXPECT_EQ(fast.status, 0) << fast.console;
  EXPECT_TRUE(fast.console.ends_with("Program files merged successfully.\n")) << fast.console;
  EXPECT_EQ(count_of(fast.console, waiting), 1u) << fast.console;
  EXPECT_EQ(status_of(slowed), 0);
  EXPECT_EQ(whole_file(output), second_image) << "the second merge's image, renamed last";
  const auto made = fixture::apply_bps(second_image, whole_file(shared.path() + "/out.bps"));
  ASSERT_TRUE(std::holds_alternative<bytes>(made)) << std::get<std::string>(made);
  EXPECT_EQ(std::get<bytes>(made), second_image) << "the second merge's patch beside it";
}

// A merge with --from over an older image and its patch, killed at random
// moments: the patch beside the image, when there is one, is its own.
TEST(LinuxProgram, AMergeWithFromKilledAtAnyMomentLeavesNoPatchOfAnotherImage) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = fixture::test_folder();
  std::vector<side> sides;
  for (int i = 0; i < 60; ++i) sides.push_back(with_files({numbered_file(0, 30000), numbered_file(1, 3000)}));
  const bytes original = fixture::image(sides, true);
  folder.write("game.fds", original);
  ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
  const std::string merge = "exec '" + fixture::built_program("diskweave") + "' --no-pause --from game.fds out.fds > /dev/null";
  // The older image and its own patch: a merge with one file edited.
  const bytes kept = whole_file(folder.path() + "/01.dka");
  folder.write("01.dka", bytes(3000, 0x77));
  ASSERT_EQ(status_of(start_in(folder.path(), merge)), 0);
  folder.write("01.dka", kept);
  const bytes older_image = whole_file(folder.path() + "/out.fds");
  const bytes older_patch = whole_file(folder.path() + "/out.bps");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(status_of(start_in(folder.path(), merge)), 0);
  const double took = seconds_since(start);
  ASSERT_EQ(whole_file(folder.path() + "/out.fds"), original);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  int without_patch = 0;
  for (int i = 0; i < 20; ++i) {
    folder.write("out.fds", older_image);
    folder.write("out.bps", older_patch);
    const pid_t child = start_in(folder.path(), merge);
    const auto wait_us = static_cast<useconds_t>(took * 1.2e6 * (std::rand() % 1000) / 1000.0);
    ::usleep(wait_us);
    kill(child, SIGKILL);
    status_of(child);
    SCOPED_TRACE("killed after " + std::to_string(wait_us) + " us");
    const bytes image = whole_file(folder.path() + "/out.fds");
    EXPECT_TRUE(image == older_image || image == original);
    if (!std::filesystem::exists(folder.path() + "/out.bps")) {
      ++without_patch;
      continue;
    }
    const auto made = fixture::apply_bps(original, whole_file(folder.path() + "/out.bps"));
    ASSERT_TRUE(std::holds_alternative<bytes>(made)) << std::get<std::string>(made);
    EXPECT_EQ(std::get<bytes>(made), image) << "a patch of the other image";
  }
  std::cout << "killed " << without_patch << " times between the older patch's removal and the new one's rename\n";
}

// A merge whose caller ignores a hang-up (nohup, trap '' HUP) is not ended
// by one while its new file exists.
TEST(LinuxProgram, AMergeThatIgnoresAHangUpIsNotEndedByOne) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  if (!strace_delays()) GTEST_SKIP() << "no strace that delays a system call is here";
  const auto folder = fixture::test_folder();
  const bytes image = fixture::image(disk_a, false);
  folder.write("game.fds", image);
  ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
  const pid_t traced = start_in(folder.path(), "trap '' HUP; " +
                                                   under_strace("-e inject=fsync:delay_enter=700000", "diskweave") +
                                                   " --no-pause new.fds > console.txt 2>&1");
  static const std::regex new_file(R"(new\.fds\.diskweave-part-[0-9]+-[0-9]+)");
  ASSERT_TRUE(wait_until([&] {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (std::regex_match(entry.path().filename().string(), new_file)) return true;
    }
    return false;
  }));
  // The merge itself, strace's child.
  std::string pid_text;
  std::ifstream children("/proc/" + std::to_string(traced) + "/task/" + std::to_string(traced) + "/children");
  children >> pid_text;
  ASSERT_FALSE(pid_text.empty());
  EXPECT_EQ(kill(std::stoi(pid_text), SIGHUP), 0);
  EXPECT_EQ(status_of(traced), 0);
  EXPECT_EQ(whole_file(folder.path() + "/new.fds"), image);
}

// The new file's name, as the first run of a program with this trace made
// it: the number of the open that made it, among the program's opens.
int open_that_makes(const fixture::scratch_folder& folder, const std::string& command, const std::string& made) {
  const std::string log = folder.path() + "/opens.txt";
  std::system(("cd '" + folder.path() + "' && strace -f -o '" + log + "' -e trace=openat " + command +
               " > /dev/null 2>&1").c_str());
  std::ifstream lines(log);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("openat(") == std::string::npos) continue;
    ++number;
    if (line.find(made) != std::string::npos && line.find("O_CREAT") != std::string::npos) return number;
  }
  return 0;
}

// A quota met where the new file is made is the disk's, as a full disk is.
TEST(LinuxProgram, AQuotaMetWhereAFileIsMadeSaysNotEnoughDiskSpace) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  if (!strace_delays()) GTEST_SKIP() << "no strace that changes a system call is here";
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(disk_a, false));
  const auto split =
      folder.run(under_strace("-P filelist.txt -e inject=openat:error=EDQUOT:when=1", "diskcarve") + " --no-pause game.fds", "");
  EXPECT_EQ(split.status, 1);
  EXPECT_TRUE(split.console.ends_with("Error opening FILELIST.TXT.\n Not enough disk space?\n"))
      << split.console;
  EXPECT_EQ(folder.files().size(), 1u) << "nothing written";
  ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
  folder.write("new.fds", "the older image");
  const std::string merge = "'" + fixture::built_program("diskweave") + "' --no-pause new.fds";
  const int made = open_that_makes(folder, merge, "new.fds.diskweave-part-");
  ASSERT_GT(made, 0);
  const auto before = folder.files();
  const auto result = folder.run(
      under_strace("-e inject=openat:error=EDQUOT:when=" + std::to_string(made), "diskweave") + " --no-pause new.fds", "");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.console.ends_with("Error opening new.fds.\n Not enough disk space?\n"))
      << result.console;
  fixture::expect_same_files(folder.files(), before);
}

// The console's reader gone before the run ends (a pipe into head): the
// run goes on to its end, its files in place, and ends with status 1.
TEST(LinuxProgram, AConsoleWhoseReaderIsGoneEndsNoRunBeforeItsFilesAreInPlace) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = fixture::test_folder();
  // Enough files that the echo fills the console's buffer many times.
  std::vector<side> sides;
  for (int i = 0; i < 40; ++i) {
    std::vector<fixture::disk_file> files;
    for (int f = 0; f < 40; ++f) files.push_back(numbered_file(static_cast<std::uint8_t>(f), 100));
    sides.push_back(with_files(files));
  }
  const bytes image = fixture::image(sides, false);
  folder.write("game.fds", image);
  const auto run = [&](const std::string& arguments) {
    // The reader ends at once: every write to the console meets no reader.
    const std::string command = "(" + arguments + "; echo $? > status.txt) | true";
    folder.run(command, "");
    const bytes status = whole_file(folder.path() + "/status.txt");
    return std::string(status.begin(), status.end());
  };
  EXPECT_EQ(run(fixture::program("diskcarve") + " --no-pause game.fds"), "1\n");
  EXPECT_EQ(whole_file(folder.path() + "/filelist.txt")[7], 40) << "the split's list whole";
  EXPECT_EQ(run(fixture::program("diskweave") + " --no-pause --from game.fds new.fds"), "1\n");
  EXPECT_EQ(whole_file(folder.path() + "/new.fds"), image);
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "/new.bps"));
}

// An output that is a link to a link: the file at the chain's end is
// replaced, and both links stay.
TEST(LinuxProgram, AnOutputThatIsALinkToALinkReplacesTheFileAtItsEnd) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = fixture::test_folder();
  const bytes image = fixture::image(disk_a, false);
  folder.write("game.fds", image);
  ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
  const fixture::scratch_folder images(folder.path(), "images");
  images.write("real.fds", "the older image");
  std::filesystem::create_symlink("real.fds", images.path() + "/current.fds");
  std::filesystem::create_symlink("images/current.fds", folder.path() + "/out.fds");
  const auto result = folder.run(fixture::program("diskweave") + " --no-pause out.fds", "");
  EXPECT_EQ(result.status, 0) << result.console;
  EXPECT_EQ(whole_file(images.path() + "/real.fds"), image);
  EXPECT_TRUE(std::filesystem::is_symlink(images.path() + "/current.fds"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() + "/out.fds"));
  EXPECT_EQ(std::filesystem::read_symlink(images.path() + "/current.fds"), "real.fds");
}

// --help and --version that cannot be shown end with status 1.
TEST(LinuxProgram, HelpAndVersionThatCannotBeShownEndWithStatusOne) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto folder = fixture::test_folder();
  for (const char* program : {"diskcarve", "diskweave"}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      EXPECT_EQ(folder.run("(exec " + fixture::program(program) + " " + option + " > /dev/full)", "").status, 1);
      EXPECT_EQ(folder.run("(exec " + fixture::program(program) + " " + option + " > /dev/null)", "").status, 0);
    }
  }
}

// --from that names no file says what it names.
TEST(LinuxProgram, FromNamingAFifoOrADeviceSaysWhatItIs) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(disk_a, false));
  ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
  ASSERT_EQ(mkfifo((folder.path() + "/pipe").c_str(), 0644), 0);
  std::filesystem::create_directory(folder.path() + "/sub");
  const struct {
    const char* from;
    const char* says;
  } cases[] = {{"pipe", "ERROR! pipe, the image to compare with, is a FIFO (a named pipe), not a file.\n"},
               {"/dev/null", "ERROR! /dev/null, the image to compare with, is a device, not a file.\n"},
               {"sub", "ERROR! sub, the image to compare with, is a folder.\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const auto result =
        folder.run("timeout 10 " + fixture::program("diskweave") + " --no-pause --from " + c.from + " new.fds", "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, c.says);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/new.fds"));
  }
}

// A split into a folder that the user cannot write names the folder. Run
// as another user, since the owner's rights (and root's) go past the mode.
TEST(LinuxProgram, ASplitIntoAFolderThatCannotBeWrittenNamesTheFolder) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the Linux programs' case";
  std::string as_another_user;
  if (::geteuid() == 0) {
    if (std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true > /dev/null 2>&1") != 0) {
      GTEST_SKIP() << "setpriv cannot run a program as another user here";
    }
    as_another_user = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  }
  auto folder = fixture::test_folder();
  ::chmod(folder.path().c_str(), 0755);
  const fixture::scratch_folder work(folder.path(), "work");
  work.write("game.fds", fixture::image(disk_a, false));
  ::chmod((work.path() + "/game.fds").c_str(), 0644);
  ::chmod(work.path().c_str(), 0555);
  // Run from the folder above, where the run's input and console are kept.
  const auto result =
      folder.run("(cd work && " + as_another_user + fixture::program("diskcarve") + " --no-pause game.fds)", "");
  ::chmod(work.path().c_str(), 0755);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.console.ends_with("Error opening FILELIST.TXT.\n The folder " + work.path() +
                                       " takes no new file: is it write-protected?\n"))
      << result.console;
  EXPECT_EQ(work.files().size(), 1u);
}

}  // namespace

namespace {

// The folder's lock leaves no file of its own on Linux; on Windows it is
// one empty file, which stays, and the runs that meet it go on as usual.
TEST(CarveProgram, TheFoldersLockLeavesNoFileButTheWindowsLockFile) {
  const auto folder = fixture::test_folder();
  const bytes image = fixture::image(disk_a, false);
  folder.write("game.fds", image);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
    ASSERT_EQ(folder.run(fixture::program("diskweave") + " --no-pause new.fds", "").status, 0);
  }
  EXPECT_EQ(whole_file(folder.path() + "/new.fds"), image);
  const std::string lock = folder.path() + "/" + fixture::windows_lock_file;
  EXPECT_EQ(std::filesystem::exists(lock), fixture::windows_programs());
  if (fixture::windows_programs()) {
    EXPECT_EQ(std::filesystem::file_size(lock), 0u);
  }
}

}  // namespace

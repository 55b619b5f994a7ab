// Every file operation of a run, failed one at a time: the run must stop
// with a message, the pause and status 1, and leave only what a stopped run
// leaves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "platform/command_line.h"
#include "platform/path_rules.h"
#include "shared/file_names.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_files.h"
#include "tests/memory_console.h"

namespace {


using fixture::pause_text;

files::memory_file_system with_sample() {
  files::memory_file_system fs;
  fs.contents["sample.fds"] = fixture::image(fixture::sample_sides(), true);
  return fs;
}

int carve(files::memory_file_system& fs, std::string& console_text) {
  console::memory_console con("sample.fds\n");
  const int status = carve::run(fs, con);
  console_text = con.output;
  return status;
}

int weave(files::memory_file_system& fs, std::string& console_text) {
  console::memory_console con("new.fds\n");
  const int status = weave::run(fs, con);
  console_text = con.output;
  return status;
}

// The image that except.txt takes side a's file 01 from.
fixture::side patch_side() {
  fixture::side patch;
  patch.files = {{0x01, 0x01, "MAIN    ", 0x6000, 0, fixture::pattern(777, 9)}};
  return patch;
}

// The sample split, beside except.txt and its source image; no operation
// counted yet.
files::memory_file_system split_with_exceptions() {
  files::memory_file_system fs = with_sample();
  std::string out;
  EXPECT_EQ(carve(fs, out), 0);
  fs.contents["patch.fds"] = fixture::image({patch_side()}, false);
  fs.contents["except.txt"] = fixture::to_bytes("patch.fds\r\n01.dka       MAIN    \r\n");
  fs.operations = 0;
  fs.touched.clear();
  return fs;
}

bool is_prefix(const bytes& part, const bytes& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The operation that failed ("write 00.dka"): its verb and its file; an
// output's new file ("new.fds.diskweave-part-1-2") stands for the output.
std::pair<std::string, std::string> split_operation(const std::string& failed) {
  const auto blank = failed.find(' ');
  std::string name = failed.substr(blank + 1);
  const auto suffix = name.find(files::new_file_suffix);
  const bool new_file = suffix != std::string::npos;
  if (new_file) name.resize(suffix);
  // The new file that cannot be made is the folder's refusal.
  const std::string verb = failed.substr(0, blank);
  return {new_file && verb == "create" ? "make" : verb, name};
}

// The operations counted, in order: the record without the folder's locks.
std::vector<std::string> counted(const files::memory_file_system& fs) {
  std::vector<std::string> operations;
  for (const std::string& entry : fs.record) {
    if (!entry.starts_with("lock ") && !entry.starts_with("unlock ") && !entry.starts_with("wait lock ")) {
      operations.push_back(entry);
    }
  }
  return operations;
}

// What the splitter says when that operation fails. A new file that the
// folder refuses names the folder; the list, made at the start, is looked
// at again at the end, when the whole list replaces it.
std::string carve_message(const files::memory_file_system& fs) {
  const std::string& failed = fs.failed;
  const auto [verb, name] = split_operation(failed);
  const std::string folder_refuses =
      " The folder " + command_line::full_name(".").value_or(".") + " takes no new file: is it write-protected?\n";
  if (name == "sample.fds") return "Error opening file.sample.fds\n Correct spelling?\n";
  if (name == "filelist.txt") {
    const auto operations = counted(fs);
    const bool made_at_start = failed == "create filelist.txt" &&
                               std::find(operations.begin(), operations.end(), failed) == operations.begin() + fs.fail_at - 1;
    if (verb == "make" || made_at_start) return "Error opening FILELIST.TXT.\n" + folder_refuses;
    if (verb == "create") return "Error opening FILELIST.TXT.\n Is filelist.txt read-only?\n";
    return "Error writing FILELIST.TXT.\n Not enough disk space?\n";
  }
  if (verb == "flush_pending") return "Error closing the dump files.\n Not enough disk space?\n";
  if (verb == "create") return "Cannot save to file " + name + "\n" + folder_refuses;
  return "Error closing " + name + " file.\n Not enough disk space?\n";
}

// What the merger and its exceptions list say when that operation fails.
std::string weave_message(const std::string& failed) {
  const auto [verb, name] = split_operation(failed);
  // Each file the run reads is there: a failed read is of a file that cannot be read.
  if (verb == "read" && name.find(".dk") != std::string::npos) {
    return "ERROR! Cannot open file " + name + "!.\n The file is there but cannot be read.\n";
  }
  if (verb == "read") return "Error opening " + name + ".\n Correct spelling?\n";
  if (verb == "create") return "Error opening " + name + ".\n Spelling? Write-protected?\n";
  if (verb == "make") return "Error opening " + name + ".\n Is its folder write-protected?\n";
  return "ERROR! Cannot write " + name + ".\n Not enough disk space?\n";
}

// A failure once the new file is renamed over its name: the file is in
// place, whole and flushed; a folder not flushed is said.
bool after_rename(const std::string& failed) {
  return failed.starts_with("flush_folder ") ||
         (failed.starts_with("close ") && failed.find(files::new_file_suffix) != std::string::npos);
}

// The run ends with exactly that message and the pause.
void expect_failure_reported(const std::string& out, const std::string& message) {
  const std::string tail = message + pause_text;
  ASSERT_GE(out.size(), tail.size()) << out;
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(FaultInjection, SplitterStopsCleanlyAtEveryFailedOperation) {
  files::memory_file_system clean = with_sample();
  std::string out;
  ASSERT_EQ(carve(clean, out), 0);
  const int total = clean.operations;
  ASSERT_GT(total, 10);

  for (int n = 1; n <= total; ++n) {
    files::memory_file_system fs = with_sample();
    fs.fail_at = n;
    const int status = carve(fs, out);
    SCOPED_TRACE(fs.failed);
    // The folder's flush, before the list's rename or after it, or the close
    // of the list renamed: the split is in place, and a folder not flushed
    // is said.
    if (fs.failed.starts_with("flush_folder ") || after_rename(fs.failed)) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(fs.contents, clean.contents);
      const std::string warning = "WARNING! filelist.txt is in place";
      EXPECT_EQ(out.find(warning) != std::string::npos, fs.failed.starts_with("flush_folder ")) << out;
      continue;
    }
    EXPECT_EQ(status, 1);
    expect_failure_reported(out, carve_message(fs));
    for (const auto& [name, data] : fs.contents) {
      if (fs.failed.ends_with(" " + name)) continue;
      if (name == "filelist.txt") {
        const bool stopped_early = data.size() > 7 && data[7] == '\0';
        bytes expected = clean.contents.at(name);
        if (stopped_early) expected[7] = '\0';
        EXPECT_TRUE(is_prefix(data, expected)) << name;
      } else {
        EXPECT_EQ(data, clean.contents.at(name)) << name;
      }
    }
  }
}

TEST(FaultInjection, MergerAndExceptionsStopCleanlyAtEveryFailedOperation) {
  const files::memory_file_system split = split_with_exceptions();
  std::string out;

  files::memory_file_system clean = split;
  ASSERT_EQ(weave(clean, out), 0);
  const bytes& expected = clean.contents.at("new.fds");
  const int total = clean.operations;
  ASSERT_GT(total, 10);

  for (int n = 1; n <= total; ++n) {
    files::memory_file_system fs = split;
    fs.fail_at = n;
    const int status = weave(fs, out);
    SCOPED_TRACE(fs.failed);
    // A list or a hidden file's dump file that is there but cannot be read
    // stops the run like any other file: none is left out.
    if (after_rename(fs.failed)) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(fs.contents, clean.contents);
      const std::string warning = "WARNING! " + split_operation(fs.failed).second + " is in place";
      EXPECT_EQ(out.find(warning) != std::string::npos, fs.failed.starts_with("flush_folder ")) << out;
      continue;
    }
    EXPECT_EQ(status, 1);
    expect_failure_reported(out, weave_message(fs.failed));
    EXPECT_EQ(fs.contents.at("filelist.txt"), split.contents.at("filelist.txt"));
    if (fs.contents.count("new.fds") && !fs.failed.ends_with(" new.fds")) {
      bytes written = fs.contents.at("new.fds");
      if (fs.failed.starts_with("read ") && fs.failed.find(".dk") != std::string::npos) {
        // Stopped at a dump file: its header block stands with zero size bytes.
        ASSERT_GE(written.size(), 17u);
        const std::size_t size_field = written.size() - 17 + 13;
        EXPECT_EQ(written[size_field], 0);
        EXPECT_EQ(written[size_field + 1], 0);
        written[size_field] = expected.at(size_field);
        written[size_field + 1] = expected.at(size_field + 1);
      }
      EXPECT_TRUE(is_prefix(written, expected));
    }
    if (!fs.failed.ends_with(" 01.dka")) {
      const bool taken = fs.contents.at("01.dka") == clean.contents.at("01.dka");
      EXPECT_TRUE(taken || fs.contents.at("01.dka") == split.contents.at("01.dka"));
    }
  }
}

// Over an older image of the output's name, every operation failed in
// turn: the name holds the older image, or (once the rename is done) the
// whole new one, and no new file is left behind. On Windows too the new
// file is held open until it is renamed, through its handle.
TEST(FaultInjection, MergerLeavesTheOlderImageOrTheWholeNewOneAtEveryFailedOperation) {
  for (const bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "as on Windows" : "elsewhere");
    files::memory_file_system split = split_with_exceptions();
    split.windows = windows;
    const bytes older = fixture::to_bytes("the older image");
    split.contents["new.fds"] = older;
    std::string out;
    files::memory_file_system clean = split;
    ASSERT_EQ(weave(clean, out), 0);
    const bytes& expected = clean.contents.at("new.fds");
    std::set<std::string> verbs;
    for (int n = 1; n <= clean.operations; ++n) {
      files::memory_file_system fs = split;
      fs.fail_at = n;
      const int status = weave(fs, out);
      SCOPED_TRACE(fs.failed);
      verbs.insert(split_operation(fs.failed).first);
      for (const auto& [name, data] : fs.contents) {
        EXPECT_EQ(name.find(files::new_file_suffix), std::string::npos) << name;
      }
      const bytes& now = fs.contents.at("new.fds");
      const bool of_image = split_operation(fs.failed).second == "new.fds";
      if (after_rename(fs.failed) && of_image) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(now, expected);
      } else if (of_image) {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(now, older);
      } else if (status == 0) {
        EXPECT_NE(now, older);  // a whole image, as the test above checks
      } else {
        EXPECT_EQ(now, older);
      }
    }
    for (const char* verb : {"create", "make", "write", "flush", "close", "rename", "flush_folder"}) {
      EXPECT_TRUE(verbs.count(verb)) << verb;
    }
  }
}

// A side with data after its files beside one without, in a folder that
// holds the rest file of an earlier split of the second: each operation on
// the rest files, failed, stops the run with its message.
TEST(FaultInjection, RestFilesStopCleanlyAtEveryFailedOperation) {
  fixture::side with_rest = fixture::with_files({fixture::numbered_file(0, 10)});
  with_rest.rest = {0x12, 0x50};
  const std::vector<fixture::side> sides{with_rest, fixture::with_files({fixture::numbered_file(1, 5)})};
  files::memory_file_system start;
  start.contents["sample.fds"] = fixture::image(sides, true);
  start.contents["REST.dkb"] = fixture::to_bytes("earlier");

  files::memory_file_system split = start;
  std::string out;
  ASSERT_EQ(carve(split, out), 0);
  ASSERT_EQ(split.contents.count("REST.dkb"), 0u);
  std::set<std::string> failed;
  for (int n = 1; n <= split.operations; ++n) {
    files::memory_file_system fs = start;
    fs.fail_at = n;
    const int status = carve(fs, out);
    SCOPED_TRACE(fs.failed);
    if (fs.failed.starts_with("flush_folder ") || after_rename(fs.failed)) {
      EXPECT_EQ(status, 0);  // the split in place, as the test above checks
      continue;
    }
    EXPECT_EQ(status, 1);
    const auto [verb, name] = split_operation(fs.failed);
    expect_failure_reported(out, verb == "remove" ? "ERROR! Cannot remove " + name + ", the rest of an earlier split.\n"
                                                  : carve_message(fs));
    failed.insert(fs.failed);
  }
  EXPECT_TRUE(failed.count("remove REST.dkb") && failed.count("create REST.dka") && failed.count("write REST.dka"));

  split.operations = 0;
  files::memory_file_system clean = split;
  ASSERT_EQ(weave(clean, out), 0);
  EXPECT_EQ(clean.contents.at("new.fds"), fixture::image(sides, true));
  for (int n = 1; n <= clean.operations; ++n) {
    files::memory_file_system fs = split;
    fs.fail_at = n;
    const int status = weave(fs, out);
    SCOPED_TRACE(fs.failed);
    if (fs.failed == "read except.txt") {  // without its list the pre-pass does nothing
      EXPECT_EQ(status, 0);
      continue;
    }
    if (after_rename(fs.failed)) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(fs.contents, clean.contents);
      continue;
    }
    EXPECT_EQ(status, 1);
    expect_failure_reported(out, weave_message(fs.failed));
    failed.insert(fs.failed);
  }
  EXPECT_TRUE(failed.count("read REST.dka"));
}

}  // namespace

namespace {

// Every name that a run reaches, made a folder in turn: the run must end
// with its status, its message and the pause, and nothing else changes.
void expect_folders_handled(const files::memory_file_system& start,
                            const std::function<int(files::memory_file_system&, std::string&)>& run) {
  files::memory_file_system clean = start;
  std::string out;
  const int clean_status = run(clean, out);
  ASSERT_EQ(clean_status, 0);
  ASSERT_GT(clean.touched.size(), 3u);
  for (const std::string& name : clean.touched) {
    SCOPED_TRACE(name);
    files::memory_file_system fs = start;
    fs.folders.insert(name);
    const int status = run(fs, out);
    EXPECT_TRUE(status == 0 || status == 1) << status;
    ASSERT_GE(out.size(), pause_text.size());
    EXPECT_EQ(out.substr(out.size() - pause_text.size()), pause_text);
    if (start.contents.count(name)) {
      EXPECT_EQ(fs.contents.at(name), start.contents.at(name));
    }
  }
}

TEST(FaultInjection, AnyNameThatIsAFolderEndsTheSplitCleanly) {
  expect_folders_handled(with_sample(), carve);
}

TEST(FaultInjection, AnyNameThatIsAFolderEndsTheMergeCleanly) {
  expect_folders_handled(split_with_exceptions(), weave);
}

}  // namespace

namespace {

// A folder whose file system cannot flush a folder: the system refuses
// the flush with EINVAL there, as some network and FUSE file systems do.
constexpr const char* unflushable_folder = "/proc";

// The real files and their system calls, but for the flush of an output's
// folder, which goes to the unflushable folder.
class folder_flush_refused final : public files::file_system, private files::output_calls {
 public:
  int folder_flushes = 0;

  using file_system::read;
  std::optional<bytes> read(const std::string& name, std::uint64_t limit, files::file_identity* opened) override {
    return real_.read(name, limit, opened);
  }
  bool is_regular_file(const std::string& name) override { return real_.is_regular_file(name); }
  std::optional<files::file_identity> identity(const std::string& name) override { return real_.identity(name); }
  std::vector<std::string> current_folder_names() override { return real_.current_folder_names(); }
  bool remove(const std::string& name) override { return real_.remove(name); }
  files::output_calls& calls() override { return *this; }

 private:
  opened open(const std::string& name, making how, std::uint32_t permissions) override {
    return system().open(name, how, permissions);
  }
  bool write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data, std::size_t& reached) override {
    return system().write(file, pos, data, reached);
  }
  bool cut(handle file, std::uint64_t size) override { return system().cut(file, size); }
  bool flush(handle file) override { return system().flush(file); }
  bool close(handle file) override { return system().close(file); }
  std::optional<files::file_identity> identity(handle file) override { return system().identity(file); }
  std::string target(const std::string& name) override { return system().target(name); }
  bool rename_over(handle file, const std::string& from, const std::string& to) override {
    return system().rename_over(file, from, to);
  }
  bool flush_folder(const std::string& name) override {
    ++folder_flushes;
    return system().flush_folder(std::string(unflushable_folder) + "/" + file_names::split_path(name).last);
  }
  files::cause last_cause() override { return system().last_cause(); }
  bool stands_for(const std::string& name, handle file) override { return system().stands_for(name, file); }
  std::vector<std::string> names_in(const std::string& folder) override { return system().names_in(folder); }
  bool remove_leftover(const std::string& name) override { return system().remove_leftover(name); }
  std::uint64_t run_number() override { return system().run_number(); }
  void remove_when_ended(const std::string& name, handle file) override { system().remove_when_ended(name, file); }

  files::output_calls& system() { return real_.calls(); }
  files::real_file_system real_;
};

bytes file_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The flush of the folder after the rename, refused because the file system
// has none: the image is in place, and the merge and the dump file that
// except.txt writes are done.
TEST(FaultInjection, AFolderFlushThatTheFileSystemCannotDoIsNoFailure) {
  {
    const int folder = ::open(unflushable_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool refused = folder >= 0 && ::fsync(folder) != 0 && errno == EINVAL;
    if (folder >= 0) ::close(folder);
    if (!refused) GTEST_SKIP() << "the system flushes " << unflushable_folder;
  }
  // The same merge in memory gives the image.
  files::memory_file_system in_memory = split_with_exceptions();
  std::string out;
  ASSERT_EQ(weave(in_memory, out), 0);

  const std::string folder = std::string(SCRATCH_DIR) + "/FaultInjection.UnflushableFolder";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto started_in = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  for (const char* name : {"sample.fds", "patch.fds", "except.txt"}) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(in_memory.contents.at(name).data()),
               static_cast<std::streamsize>(in_memory.contents.at(name).size()));
  }
  files::real_file_system real;
  console::memory_console split_console("sample.fds\n");
  const int split_status = carve::run(real, split_console);

  folder_flush_refused fs;
  console::memory_console merge_console("new.fds\n");
  const int status = weave::run(fs, merge_console);
  const bytes image = file_bytes("new.fds");
  const bytes taken = file_bytes("01.dka");
  bool new_file_left = false;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    new_file_left = new_file_left || entry.path().filename().string().find(files::new_file_suffix) != std::string::npos;
  }
  std::filesystem::current_path(started_in);

  ASSERT_EQ(split_status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(merge_console.output.find("ERROR"), std::string::npos) << merge_console.output;
  EXPECT_EQ(fs.folder_flushes, 2) << "01.dka and new.fds";
  EXPECT_TRUE(image == in_memory.contents.at("new.fds"));
  EXPECT_TRUE(taken == in_memory.contents.at("01.dka"));
  EXPECT_FALSE(new_file_left);
}

}  // namespace

// A name switched to another file between the runs' look at it and their
// open (a link changed meanwhile): the file that the open found is what
// counts, and a file that the run reads is left as it was.
#include <gtest/gtest.h>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"

namespace {

using fixture::numbered_file;
using fixture::pause_text;
using fixture::with_files;

// Files in memory where, once the run has looked at the names, `from`
// stands for `to` when an output opens it (in place) or replaces it.
class switched_files final : public files::file_system, private files::output_calls {
 public:
  // Keeps a reference to `inner`, not a copy: it must outlive this object, and the tests look at
  // its contents after the run.
  switched_files(files::memory_file_system& inner, std::string from, std::string to)
      : inner_(inner), from_(std::move(from)), to_(std::move(to)) {}
  using files::file_system::read;
  std::optional<bytes> read(const std::string& name, std::uint64_t limit, files::file_identity* opened) override {
    return inner_.read(name, limit, opened);
  }
  bool is_regular_file(const std::string& name) override { return inner_.is_regular_file(name); }
  // Not switched: a run that asks by name what `from_` stands for still gets the answer of the
  // inner files, so its early checks find nothing wrong.
  std::optional<files::file_identity> identity(const std::string& name) override { return inner_.identity(name); }
  std::vector<std::string> current_folder_names() override { return inner_.current_folder_names(); }
  bool remove(const std::string& name) override { return inner_.remove(name); }
  // Handing out this object rather than the inner calls is what routes each output through open()
  // and target() below, where the switch happens.
  files::output_calls& calls() override { return *this; }

 private:
  files::output_calls& real() { return inner_.calls(); }
  opened open(const std::string& name, making how, std::uint32_t bits) override {
    // Only an open of an existing file is redirected. Any other way of making a file keeps the
    // name it was given, even when that name is `from_`.
    return real().open(name == from_ && how == making::existing ? to_ : name, how, bits);
  }
  bool write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data, std::size_t& reached) override {
    return real().write(file, pos, data, reached);
  }
  bool cut(handle file, std::uint64_t size) override { return real().cut(file, size); }
  bool flush(handle file) override { return real().flush(file); }
  bool close(handle file) override { return real().close(file); }
  std::optional<files::file_identity> identity(handle file) override { return real().identity(file); }
  // An output that replaces its name asks here where the name leads, so this is the switch for
  // replacing, as open() is for writing in place.
  std::string target(const std::string& name) override { return name == from_ ? to_ : real().target(name); }
  bool rename_over(handle file, const std::string& from, const std::string& to) override {
    return real().rename_over(file, from, to);
  }
  bool flush_folder(const std::string& name) override { return real().flush_folder(name); }
  files::cause last_cause() override { return real().last_cause(); }
  bool stands_for(const std::string& name, handle file) override { return real().stands_for(name, file); }
  std::vector<std::string> names_in(const std::string& folder) override { return real().names_in(folder); }
  bool remove_leftover(const std::string& name) override { return real().remove_leftover(name); }
  std::uint64_t run_number() override { return real().run_number(); }
  void remove_when_ended(const std::string& name, handle file) override { real().remove_when_ended(name, file); }

  files::memory_file_system& inner_;
  std::string from_, to_;
};

// A folder as a finished split leaves it: the image together with the list and dump files that the
// real splitter wrote. It is built anew at each call, so no case sees what an earlier one changed.
files::memory_file_system split_sample() {
  files::memory_file_system fs;
  fs.contents["game.fds"] = fixture::image({with_files({numbered_file(0, 10), numbered_file(1, 20)})}, false);
  console::memory_console con("game.fds\n");
  EXPECT_EQ(carve::run(fs, con), 0);
  return fs;
}

// The folder is split a second time, now with one output name leading to the image itself. The run
// must end with status 1 and name the kind of file that would have replaced the image, once for
// the list and once for a dump file.
TEST(OpenedGuard, SplitterLeavesTheImageWhenAnOutputOpensIt) {
  for (const std::string output : {"filelist.txt", "01.dka"}) {
    SCOPED_TRACE(output);
    files::memory_file_system inner = split_sample();
    const auto before = inner.contents;
    switched_files fs(inner, output, "game.fds");
    console::memory_console con("game.fds\n");
    EXPECT_EQ(carve::run(fs, con), 1);
    const std::string why = output == "filelist.txt" ? "the file list" : "a dump file";
    const std::string tail =
        "ERROR! game.fds cannot be split in this folder:\n the split would replace it with " + why + ".\n" + pause_text;
    // Must stop the test when it fails: with an output shorter than `tail`, the unsigned
    // subtraction below would wrap around and substr() would throw.
    ASSERT_GE(con.output.size(), tail.size());
    EXPECT_EQ(con.output.substr(con.output.size() - tail.size()), tail);
    // Only the image is compared; what the stopped split did to the other files is left open here.
    EXPECT_EQ(inner.contents.at("game.fds"), before.at("game.fds"));
  }
}

// The name new.fds is harmless when looked at, as no such file exists, and leads to the list or to
// a dump file only once the output is opened. The refusal therefore has to come from the file that
// the open found.
TEST(OpenedGuard, MergerLeavesAFileItReadsWhenTheOutputOpensIt) {
  for (const std::string read : {"filelist.txt", "00.dka"}) {
    SCOPED_TRACE(read);
    files::memory_file_system inner = split_sample();
    const auto before = inner.contents;
    switched_files fs(inner, "new.fds", read);
    console::memory_console con("new.fds\n");
    EXPECT_EQ(weave::run(fs, con), 1);
    const std::string why = read == "filelist.txt" ? "the file list" : "a dump file";
    EXPECT_EQ(con.output, fixture::weave_banner + "ERROR! The new image cannot be named new.fds:\n it would replace " +
                              why + ".\n" + pause_text);
    // The whole folder is compared, so a new.fds or a temporary new file left behind would fail
    // the test as well as a changed input.
    EXPECT_EQ(inner.contents, before);
  }
}

// Here the switched output is not the image but 01.dka, which the exceptions list writes during a
// merge. It is led first to the image that the exceptions list reads from, then to the file list.
TEST(OpenedGuard, ExceptionsListLeavesItsImagesAndListsWhenADumpFileOpensThem) {
  for (const std::string read : {"patch.fds", "filelist.txt"}) {
    SCOPED_TRACE(read);
    files::memory_file_system inner = split_sample();
    inner.contents["patch.fds"] = fixture::image({with_files({numbered_file(1, 5)})}, false);
    // The first line names the image to read, and the second the dump file to write and the file
    // wanted from that image.
    inner.contents["except.txt"] = fixture::to_bytes("patch.fds\r\n01.dka       FILE1   \r\n");
    const auto before = inner.contents;
    switched_files fs(inner, "01.dka", read);
    console::memory_console con("new.fds\n");
    EXPECT_EQ(weave::run(fs, con), 1);
    const std::string why = read == "patch.fds" ? "an image that except.txt reads" : "the file list";
    // The text ends with the error and the pause, which shows that the run stops at the refused
    // dump file and does not go on to merge.
    EXPECT_EQ(con.output, "Exceptions list found!\n[01.dka]\nSide:a\nERROR! [01.dka] would replace " + why + ".\n" +
                              pause_text);
    // `before` was taken after patch.fds and except.txt were added, so both must be unchanged too,
    // and no new.fds may have appeared.
    EXPECT_EQ(inner.contents, before);
  }
}

}  // namespace

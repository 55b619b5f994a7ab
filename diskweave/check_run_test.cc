/*
 * Runs weave::check on a split folder held in memory and compares its status, the start and end of
 * the console's text and the files left behind. The cases differ in what stands at new.fds
 * beforehand: nothing, an older image, a read-only file, a folder or a device.
 */
#include "diskweave/check_run.h"

#include <gtest/gtest.h>

#include "diskcarve/carve.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"

namespace {

using fixture::numbered_file;

// A split folder in memory, except.txt taking side a's file 01 from
// patch.fds: a check reads back the dump file that its pre-pass takes.
files::memory_file_system split_with_exceptions() {
  files::memory_file_system fs;
  fs.contents["game.fds"] = fixture::image(fixture::sample_sides(), true);
  console::memory_console con("game.fds\n");
  EXPECT_EQ(carve::run(fs, con), 0);
  fixture::side source = fixture::with_files({numbered_file(1, 4000)});
  // The same eight characters, padding included, as the name in the except.txt line below.
  source.files[0].name = "MAIN    ";
  fs.contents["patch.fds"] = fixture::image({source}, false);
  fs.contents["except.txt"] = fixture::to_bytes("patch.fds\r\n01.dka       MAIN    \r\n");
  return fs;
}

TEST(WeaveCheck, AnOutputThatCannotBeWrittenStopsItThoughNoneIsMade) {
  const std::string refused = "Error opening new.fds.\n Spelling? Write-protected?\n";
  const struct {
    const char* name;
    std::function<void(files::memory_file_system&)> make;
    int status;
    std::string end;  // of the console
  } cases[] = {
      {"an output that can be written", [](files::memory_file_system&) {}, 0,
       "The image would be written to new.fds.\nChecked: nothing was written.\n"},
      {"an older image that can be replaced", [](files::memory_file_system& fs) { fs.contents["new.fds"] = {1, 2}; },
       0, "The image would be written to new.fds.\nChecked: nothing was written.\n"},
      {"a read-only file",
       [](files::memory_file_system& fs) {
         fs.contents["new.fds"] = {1, 2};
         fs.read_only.insert("new.fds");
       },
       1, refused + "Checked: nothing was written.\n"},
      {"a folder", [](files::memory_file_system& fs) { fs.folders.insert("new.fds"); }, 1,
       refused + "Checked: nothing was written.\n"},
      {"a device", [](files::memory_file_system& fs) { fs.devices.insert("new.fds"); }, 1,
       refused + "Checked: nothing was written.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files::memory_file_system fs = split_with_exceptions();
    c.make(fs);
    // Taken after the case's own change, so an older new.fds is part of it: its two bytes must
    // still be there once the check has passed.
    const auto before = fs.contents;
    console::memory_console con("");
    program::settings settings;
    settings.name = program::given_name{"new.fds", "new.fds"};
    settings.check = true;
    EXPECT_EQ(weave::check(fs, con, settings), c.status);
    // Where the status is 0, nothing stands between the merge's last line and the closing one, so
    // this also shows that the check of the image found no errors or warnings to tell.
    EXPECT_TRUE(con.output.ends_with(c.end)) << con.output;
    // Holds for the refused outputs too: the merge reads the exceptions list before it stops at
    // the output.
    EXPECT_TRUE(con.output.starts_with("Exceptions list found!\n[01.dka]\nSide:a\n")) << con.output;
    EXPECT_EQ(fs.contents, before);
    EXPECT_EQ(fs.removed_when_ended, "");
    EXPECT_EQ(con.pauses, 0);
    // The file in patch.fds has 4000 bytes and the one from the split 4096, so the 96 fewer show
    // which of them was merged.
    if (c.status == 0) {
      // The dump file that the pre-pass would take is the one merged.
      EXPECT_NE(con.output.find("Side a, 01.dka: 4000 bytes, 96 fewer than at the split"), std::string::npos)
          << con.output;
    }
  }
}

}  // namespace

// The patch of a merge with --from beside its image, in memory: the older
// patch goes before the image's rename and the new one after it, so that a
// patch beside an image is that image's own or there is none, whatever
// step fails; the line that tells a patch of another image replaced; and
// an image whose own name ends in .bps.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "tests/bps_reader.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"

namespace {

using fixture::numbered_file;
using fixture::pause_text;
using fixture::with_files;

const std::vector<fixture::side> sides{with_files({numbered_file(0, 300), numbered_file(1, 120)}),
                                       with_files({numbered_file(0, 50)})};

// The folder split from game.fds.
files::memory_file_system split() {
  files::memory_file_system fs;
  fs.contents["game.fds"] = fixture::image(sides, false);
  console::memory_console con("game.fds\n");
  EXPECT_EQ(carve::run(fs, con), 0);
  return fs;
}

struct merge_result {
  int status;
  std::string console;
};

merge_result merge_from_game(files::memory_file_system& fs, const std::string& output) {
  program::settings settings;
  settings.from = program::given_name{"game.fds", "game.fds"};
  settings.name = program::given_name{output, output};
  console::memory_console con;
  const int status = weave::run(fs, con, settings);
  return {status, con.output};
}

// The image that the patch makes from the original; nothing when it is
// refused.
std::optional<bytes> patched(const files::memory_file_system& fs, const bytes& patch) {
  const auto result = fixture::apply_bps(fs.contents.at("game.fds"), patch);
  if (const auto* made = std::get_if<bytes>(&result)) return *made;
  return std::nullopt;
}

// Whether the patch beside the image, if there is one, is the image's own.
bool patch_is_the_images_own(const files::memory_file_system& fs, const std::string& image, const std::string& patch) {
  if (!fs.contents.count(patch)) return true;
  return fs.contents.count(image) && patched(fs, fs.contents.at(patch)) == fs.contents.at(image);
}

std::size_t place_of(const std::vector<std::string>& record, const std::string& prefix, std::size_t from = 0) {
  const auto found = std::find_if(record.begin() + static_cast<std::ptrdiff_t>(from), record.end(),
                                  [&](const std::string& entry) { return entry.starts_with(prefix); });
  return static_cast<std::size_t>(found - record.begin());
}

// A folder merged once with --from, its image and patch in place, then
// edited: the next merge replaces both.
files::memory_file_system merged_once_then_edited() {
  files::memory_file_system fs = split();
  EXPECT_EQ(merge_from_game(fs, "new.fds").status, 0);
  fs.contents["01.dka"] = fixture::pattern(140, 9);
  fs.record.clear();
  fs.operations = 0;
  return fs;
}

TEST(PatchBeside, TheOlderPatchGoesBeforeTheImagesRenameAndTheNewOneAfter) {
  files::memory_file_system fs = merged_once_then_edited();
  const merge_result result = merge_from_game(fs, "new.fds");
  ASSERT_EQ(result.status, 0) << result.console;
  const auto& record = fs.record;
  const std::size_t patch_flushed = place_of(record, "flush new.bps.diskweave-part-");
  const std::size_t older_removed = place_of(record, "remove new.bps");
  const std::size_t image_renamed = place_of(record, "rename new.fds");
  const std::size_t patch_renamed = place_of(record, "rename new.bps");
  ASSERT_LT(patch_renamed, record.size());
  EXPECT_LT(patch_flushed, older_removed) << "written whole before anything is replaced";
  EXPECT_LT(older_removed, place_of(record, "flush_folder new.bps", older_removed));
  EXPECT_LT(place_of(record, "flush_folder new.bps", older_removed), image_renamed) << "the removal on disk first";
  EXPECT_LT(image_renamed, patch_renamed);
  // Under the folder's lock, taken again once the list and dump files are read.
  const std::size_t work_let_go = place_of(record, "unlock .");
  const std::size_t pair_locked = place_of(record, "lock .", work_let_go);
  EXPECT_LT(pair_locked, patch_flushed);
  EXPECT_LT(patch_renamed, place_of(record, "unlock .", pair_locked));
  EXPECT_EQ(std::count(record.begin(), record.end(), "deadlock ."), 0);
  EXPECT_TRUE(patch_is_the_images_own(fs, "new.fds", "new.bps"));
  EXPECT_TRUE(fs.contents.count("new.bps"));
}

// Every operation of a merge over an older image and its own patch, failed
// in turn: a patch beside the image is the image's own or there is none,
// and status 0 says both the new image and its patch are in place.
TEST(PatchBeside, AtEveryFailedStepThePatchBesideTheImageIsItsOwnOrNone) {
  const files::memory_file_system start = merged_once_then_edited();
  files::memory_file_system clean = start;
  ASSERT_EQ(merge_from_game(clean, "new.fds").status, 0);
  const bytes& new_image = clean.contents.at("new.fds");
  ASSERT_NE(new_image, start.contents.at("new.fds"));
  for (int n = 1; n <= clean.operations; ++n) {
    files::memory_file_system fs = start;
    fs.fail_at = n;
    const merge_result result = merge_from_game(fs, "new.fds");
    SCOPED_TRACE(fs.failed);
    EXPECT_TRUE(patch_is_the_images_own(fs, "new.fds", "new.bps"));
    if (result.status == 0) {
      EXPECT_EQ(fs.contents.at("new.fds"), new_image);
      EXPECT_TRUE(fs.contents.count("new.bps"));
    }
    for (const auto& [name, data] : fs.contents) {
      EXPECT_EQ(name.find(files::new_file_suffix), std::string::npos) << name;
    }
  }
}

// The image is in place when its patch's rename fails: the run says both.
TEST(PatchBeside, APatchNotPutInPlaceAfterTheImageSaysTheImageIsWritten) {
  const files::memory_file_system start = merged_once_then_edited();
  files::memory_file_system clean = start;
  ASSERT_EQ(merge_from_game(clean, "new.fds").status, 0);
  const auto& record = clean.record;
  std::vector<std::string> counted;
  std::copy_if(record.begin(), record.end(), std::back_inserter(counted),
               [](const std::string& entry) { return !entry.ends_with("lock ."); });
  files::memory_file_system fs = start;
  fs.fail_at = static_cast<int>(place_of(counted, "rename new.bps") + 1);
  const merge_result result = merge_from_game(fs, "new.fds");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.console.ends_with("ERROR! new.fds is written; its patch new.bps is not:\n"
                                       " Not enough disk space?\n" + pause_text))
      << result.console;
  EXPECT_EQ(fs.contents.at("new.fds"), clean.contents.at("new.fds"));
  EXPECT_FALSE(fs.contents.count("new.bps")) << "the older image's patch is gone with it";
}

// A patch of the name that another image's run wrote (new.fds, then
// new.qd) is replaced with a word; the older image's own patch, or a patch
// where no older image stands, without.
TEST(PatchBeside, TheLineSaysWhenItReplacesThePatchOfAnotherImage) {
  const std::string replaces = " (it replaces the patch that stood there).\n";
  const struct {
    const char* name;
    std::vector<std::string> outputs;
    const char* older_patch;
    bool said;
    bool edited = false;  // the image other than the original, so that a patch's two CRC32s differ
  } cases[] = {
      {"new.fds, then new.qd", {"new.fds", "new.qd"}, nullptr, true},
      {"new.fds twice", {"new.fds", "new.fds"}, nullptr, false},
      {"new.fds twice, edited", {"new.fds", "new.fds"}, nullptr, false, true},
      {"a file that is no patch", {"new.fds"}, "notes", true},
      {"none there", {"new.fds"}, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files::memory_file_system fs = split();
    if (c.edited) fs.contents.at("01.dka").push_back(0x5a);
    if (c.older_patch) fs.contents["new.bps"] = fixture::to_bytes(c.older_patch);
    merge_result last{};
    for (std::size_t i = 0; i < c.outputs.size(); ++i) {
      last = merge_from_game(fs, c.outputs[i]);
      ASSERT_EQ(last.status, 0) << last.console;
      if (i + 1 < c.outputs.size()) {
        EXPECT_EQ(last.console.find(replaces), std::string::npos);
      }
    }
    const auto line = last.console.find("Patch new.bps: ");
    ASSERT_NE(line, std::string::npos) << last.console;
    const std::string shown = last.console.substr(line, last.console.find('\n', line) + 1 - line);
    EXPECT_EQ(shown.ends_with(replaces), c.said) << shown;
    EXPECT_TRUE(patch_is_the_images_own(fs, c.outputs.back(), "new.bps"));
  }
}

// An image named like a patch keeps its own name, and its patch is named
// after it with one .bps more.
TEST(PatchBeside, AnImageNamedBpsGetsItsPatchAtBpsBps) {
  files::memory_file_system fs = split();
  const merge_result result = merge_from_game(fs, "game-en.bps");
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_EQ(fs.contents.at("game-en.bps"), fs.contents.at("game.fds")) << "the image, not its patch";
  ASSERT_TRUE(fs.contents.count("game-en.bps.bps"));
  EXPECT_NE(result.console.find("Patch game-en.bps.bps: "), std::string::npos) << result.console;
  EXPECT_TRUE(patch_is_the_images_own(fs, "game-en.bps", "game-en.bps.bps"));
}

}  // namespace

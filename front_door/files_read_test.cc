#include "front_door/files_read.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/memory_files.h"

namespace {

using runs::file_read;

// The folder of a split: the list, the exceptions list, two dump files,
// a link to the list and one to a dump file.
files::memory_file_system split_folder() {
  files::memory_file_system fs;
  for (const char* name : {"filelist.txt", "except.txt", "0A.dkb", "00.dka", "game.fds", "new.fds"}) fs.contents[name] = {1};
  fs.folders.insert("sub");
  fs.links["list-link"] = "filelist.txt";
  fs.links["dump-link.fds"] = "0A.dkb";
  return fs;
}

TEST(FilesRead, NameOrIdentityOfAFileThatTheMergeReads) {
  const struct {
    const char* name;
    file_read replaced;
  } cases[] = {
      {"filelist.txt", file_read::file_list},   {"./filelist.txt", file_read::file_list},
      {"list-link", file_read::file_list},      {"./except.txt", file_read::exceptions_list},
      {"0A.dkb", file_read::dump_file},         {"0B.dkb", file_read::dump_file},
      {"dump-link.fds", file_read::none},       {"new.fds", file_read::none},
      {"sub/filelist.txt", file_read::none},    {"sub/0A.dkb", file_read::none},
      {"other.fds", file_read::none},
  };
  auto fs = split_folder();
  for (const auto& c : cases) EXPECT_EQ(runs::file_replaced_by(fs, c.name), c.replaced) << c.name;
  // Another name of a dump file is found among the folder's files by its
  // identity (the splitter looks so), or in the merge's set of files read.
  EXPECT_EQ(runs::folder_file_of(fs, *fs.identity("dump-link.fds")), file_read::dump_file);
  EXPECT_EQ(runs::folder_file_of(fs, *fs.identity("list-link")), file_read::file_list);
  EXPECT_EQ(runs::folder_file_of(fs, *fs.identity("game.fds")), file_read::none);
  // The exceptions list writes dump files.
  EXPECT_EQ(runs::file_replaced_by(fs, "0A.dkb", false), file_read::none);
  EXPECT_EQ(runs::file_replaced_by(fs, "filelist.txt", false), file_read::file_list);
}

// A folder on a file system that ignores letter case but keeps it: a name
// stands for the file whose name it is in any letter case.
class folding_files final : public files::file_system {
 public:
  explicit folding_files(files::memory_file_system inner) : inner_(std::move(inner)) {}
  using files::file_system::read;
  std::optional<bytes> read(const std::string& name, std::uint64_t limit, files::file_identity* opened) override {
    return inner_.read(stored(name), limit, opened);
  }
  bool is_regular_file(const std::string& name) override { return inner_.is_regular_file(stored(name)); }
  std::optional<files::file_identity> identity(const std::string& name) override {
    return inner_.identity(stored(name));
  }
  files::output_calls& calls() override { return inner_.calls(); }
  std::vector<std::string> current_folder_names() override { return inner_.current_folder_names(); }
  bool remove(const std::string& name) override { return inner_.remove(stored(name)); }

 private:
  std::string stored(const std::string& name) const {
    const auto lower = [](std::string text) {
      std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
      return text;
    };
    for (const auto& [kept, data] : inner_.contents) {
      if (lower(kept) == lower(name)) return kept;
    }
    return name;
  }
  files::memory_file_system inner_;
};

TEST(FilesRead, ADumpFileInAnotherLetterCaseWhereCaseDoesNotCount) {
  files::memory_file_system inner;
  inner.contents["filelist.txt"] = {1};
  inner.contents["0A.dkb"] = {1};
  folding_files fs(std::move(inner));
  EXPECT_EQ(runs::file_replaced_by(fs, "FILELIST.TXT"), file_read::file_list);
  // Not the dump file's own name: the file that it stands for is.
  EXPECT_EQ(runs::file_replaced_by(fs, "0a.dkb"), file_read::none);
  EXPECT_EQ(runs::folder_file_of(fs, *fs.identity("0a.dkb")), file_read::dump_file);
  EXPECT_EQ(runs::folder_file_of(fs, *fs.identity("0a.DKB")), file_read::dump_file);
  EXPECT_EQ(runs::file_replaced_by(fs, "new.fds"), file_read::none);
}

// A side's rest file is read by the merge: it is no name for the image.
TEST(FilesRead, RestFilesAreFilesTheMergeReads) {
  files::memory_file_system plain;
  plain.contents["REST.dkb"] = {1};
  plain.links["game.qd"] = "REST.dkb";
  EXPECT_EQ(runs::file_replaced_by(plain, "REST.dka"), file_read::rest_file);
  EXPECT_EQ(runs::file_replaced_by(plain, "./REST.dkb"), file_read::rest_file);
  EXPECT_EQ(runs::folder_file_of(plain, *plain.identity("game.qd")), file_read::rest_file);
  EXPECT_EQ(runs::file_replaced_by(plain, "REST.qd"), file_read::none);
  files::memory_file_system inner;
  inner.contents["REST.dkb"] = {1};
  folding_files fs(std::move(inner));
  EXPECT_EQ(runs::folder_file_of(fs, *fs.identity("rest.DKB")), file_read::rest_file);
  EXPECT_STREQ(runs::what_it_is(file_read::rest_file), "a rest file");
}

}  // namespace

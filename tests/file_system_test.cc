// One table of cases run against the real files, in a scratch folder, and
// against the files in memory that the other tests use, so that the two
// behave alike.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "tests/image_builder.h"
#include "tests/memory_files.h"

namespace {

using fixture::to_bytes;

enum class kind { missing, folder, file, read_only, full_device };

// Where the case's name stands: files of a folder on disk, or in memory.
class world {
 public:
  virtual ~world() = default;
  virtual files::file_system& fs() = 0;
  virtual std::string name() = 0;
  virtual void make(kind k, const bytes& data) = 0;
  // The bytes that the name holds now; nothing for a folder or a device.
  virtual std::optional<bytes> contents() = 0;
};

class real_world final : public world {
 public:
  // A folder of the running test's own, since tests run side by side.
  real_world()
      : folder_(std::string(SCRATCH_DIR) + "/FileSystem." +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  files::file_system& fs() override { return fs_; }
  std::string name() override { return folder_ + "/the.file"; }
  void make(kind k, const bytes& data) override {
    switch (k) {
      case kind::missing:
        break;
      case kind::folder:
        std::filesystem::create_directory(name());
        break;
      case kind::file:
      case kind::read_only: {
        std::ofstream(name(), std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                      static_cast<std::streamsize>(data.size()));
        if (k == kind::read_only) ::chmod(name().c_str(), 0444);
        break;
      }
      case kind::full_device:
        std::filesystem::create_symlink("/dev/full", name());
        break;
    }
  }
  std::optional<bytes> contents() override {
    if (!std::filesystem::is_regular_file(name())) return std::nullopt;
    std::ifstream in(name(), std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string folder_;
  files::real_file_system fs_;
};

class memory_world final : public world {
 public:
  files::file_system& fs() override { return fs_; }
  std::string name() override { return "the.file"; }
  void make(kind k, const bytes& data) override {
    if (k == kind::folder) fs_.folders.insert(name());
    if (k == kind::full_device) fs_.full.insert(name());
    if (k == kind::file || k == kind::read_only) fs_.contents[name()] = data;
    if (k == kind::read_only) fs_.read_only.insert(name());
  }
  std::optional<bytes> contents() override {
    if (fs_.folders.count(name()) || fs_.full.count(name()) || !fs_.contents.count(name())) return std::nullopt;
    return fs_.contents.at(name());
  }

 private:
  files::memory_file_system fs_;
};

// Runs the check once on disk and once in memory, each in a fresh world.
template <typename Check>
void in_both_worlds(Check check) {
  std::unique_ptr<world> worlds[] = {std::make_unique<real_world>(), std::make_unique<memory_world>()};
  for (auto& w : worlds) {
    SCOPED_TRACE(dynamic_cast<real_world*>(w.get()) ? "on disk" : "in memory");
    check(*w);
  }
}

TEST(FileSystem, RealFilesAndFilesInMemoryBehaveAlike) {
  const bytes longer = to_bytes("an earlier, longer file");
  const bytes shorter = to_bytes("ab");
  const bytes written = to_bytes("new bytes");
  const struct {
    const char* name;
    kind k;
    bytes data;
    std::optional<bytes> read;  // nothing: not readable
    bool creatable;
    bool write_works;
    std::optional<bytes> after;  // what the name holds after the write
  } cases[] = {
      {"a missing file", kind::missing, {}, std::nullopt, true, true, written},
      {"a folder", kind::folder, {}, std::nullopt, false, false, std::nullopt},
      {"a longer file", kind::file, longer, longer, true, true, written},
      {"a shorter file", kind::file, shorter, shorter, true, true, written},
      {"an empty file", kind::file, {}, bytes{}, true, true, written},
      {"a read-only file", kind::read_only, longer, longer, false, false, longer},
      {"a full disk's device", kind::full_device, {}, std::nullopt, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    in_both_worlds([&](world& w) {
      w.make(c.k, c.data);
      EXPECT_EQ(w.fs().read(w.name()), c.read);
      EXPECT_EQ(w.fs().readable(w.name()), c.read.has_value());
      auto out = w.fs().create(w.name());
      ASSERT_EQ(out != nullptr, c.creatable);
      if (out) {
        if (c.k == kind::file) {
          EXPECT_EQ(w.contents(), c.data) << "kept until the first write";
        }
        EXPECT_EQ(out->write(written), c.write_works);
        EXPECT_EQ(w.contents(), c.after) << "no byte of the earlier file after the first write";
        EXPECT_TRUE(out->close());
      }
      EXPECT_EQ(w.contents(), c.after);
    });
  }
}

TEST(FileSystem, WriteAtChangesBytesAlreadyWrittenAndCloseKeepsThem) {
  in_both_worlds([](world& w) {
    w.make(kind::file, bytes(100, 'z'));
    auto out = w.fs().create(w.name());
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write(to_bytes("[SIDES] ")));
    EXPECT_TRUE(out->write_at(7, to_bytes("\x02")));
    EXPECT_TRUE(out->write(to_bytes("\r\n")));
    EXPECT_TRUE(out->close());
    EXPECT_EQ(w.contents(), to_bytes("[SIDES]\x02\r\n"));
  });
}

TEST(FileSystem, NothingWrittenLeavesAnEmptyFile) {
  in_both_worlds([](world& w) {
    w.make(kind::file, bytes(100, 'z'));
    auto out = w.fs().create(w.name());
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->close());
    EXPECT_EQ(w.contents(), bytes{});
  });
}

TEST(FileSystem, RemoveTakesAwayFilesOnly) {
  const struct {
    const char* name;
    kind k;
    bool removed;
  } cases[] = {
      {"a missing file", kind::missing, false},
      {"a folder", kind::folder, false},
      {"a file", kind::file, true},
      {"a read-only file", kind::read_only, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    in_both_worlds([&](world& w) {
      w.make(c.k, to_bytes("data"));
      EXPECT_EQ(w.fs().remove(w.name()), c.removed);
      EXPECT_FALSE(w.fs().readable(w.name()));
      EXPECT_EQ(w.fs().identity(w.name()).has_value(), c.k == kind::folder);
    });
  }
}

}  // namespace

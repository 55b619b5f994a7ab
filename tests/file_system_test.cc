// One table of cases run against the real files, in a scratch folder, and
// against the files in memory that the other tests use, so that the two
// behave alike.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <thread>

#include "tests/image_builder.h"
#include "tests/memory_files.h"

namespace {

using fixture::to_bytes;

enum class kind { missing, folder, file, read_only, device };

// Where the case's name stands: files of a folder on disk, or in memory.
class world {
 public:
  virtual ~world() = default;
  virtual files::file_system& fs() = 0;
  virtual std::string name() = 0;
  virtual void make(kind k, const bytes& data) = 0;
  // The bytes that the name holds now; nothing for a folder or a device.
  virtual std::optional<bytes> contents() = 0;
  // The next write takes only `taken` of its bytes and fails, as on a disk
  // that fills up during it; the file then holds `size` bytes.
  virtual void next_write_takes(std::size_t taken, std::size_t size) = 0;
  // Makes a symbolic link `link` to the case's name.
  virtual void link_to_name(const std::string& link) = 0;
  // The last parts of the names in the case's folder.
  virtual std::vector<std::string> entries() = 0;
  // Puts an entry of that last part beside the case's name: a file that
  // holds `data`, a folder, a link to the file `to` of the folder (which
  // may not be there).
  virtual void put_file(const std::string& entry, const bytes& data) = 0;
  virtual void put_folder(const std::string& entry) = 0;
  virtual void put_link(const std::string& entry, const std::string& to) = 0;
  // What the entry holds: nothing where it is no file; links followed.
  virtual std::optional<bytes> held(const std::string& entry) = 0;
  virtual std::string kind_of(const std::string& entry) = 0;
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
      case kind::device:
        std::filesystem::create_symlink("/dev/full", name());
        break;
    }
  }
  std::optional<bytes> contents() override {
    if (!std::filesystem::is_regular_file(name())) return std::nullopt;
    std::ifstream in(name(), std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The limit on a file's size that the system puts on the process; a write
  // past it takes what fits and fails.
  void next_write_takes(std::size_t, std::size_t size) override {
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_limit_);
    rlimit limit = saved_limit_;
    limit.rlim_cur = size;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    limited_ = true;
  }
  void link_to_name(const std::string& link) override {
    std::filesystem::create_symlink(name(), folder_ + "/" + link);
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  std::vector<std::string> entries() override {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
    return names;
  }
  void put_file(const std::string& entry, const bytes& data) override {
    std::ofstream(path(entry), std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                       static_cast<std::streamsize>(data.size()));
  }
  void put_folder(const std::string& entry) override { std::filesystem::create_directory(path(entry)); }
  void put_link(const std::string& entry, const std::string& to) override {
    std::filesystem::create_symlink(to, path(entry));
  }
  std::optional<bytes> held(const std::string& entry) override {
    if (!std::filesystem::is_regular_file(path(entry))) return std::nullopt;
    std::ifstream in(path(entry), std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string kind_of(const std::string& entry) override {
    const auto status = std::filesystem::symlink_status(path(entry));
    if (std::filesystem::is_symlink(status)) return "link";
    if (std::filesystem::is_directory(status)) return "folder";
    if (std::filesystem::is_regular_file(status)) return "file";
    return "none";
  }
  ~real_world() override {
    if (limited_) ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
  }

 private:
  rlimit saved_limit_{};
  bool limited_ = false;
  std::string folder_;
  files::real_file_system fs_;
};

class memory_world final : public world {
 public:
  files::file_system& fs() override { return fs_; }
  std::string name() override { return "the.file"; }
  void make(kind k, const bytes& data) override {
    if (k == kind::folder) fs_.folders.insert(name());
    if (k == kind::device) fs_.devices.insert(name());
    if (k == kind::file || k == kind::read_only) fs_.contents[name()] = data;
    if (k == kind::read_only) fs_.read_only.insert(name());
  }
  std::optional<bytes> contents() override {
    if (fs_.folders.count(name()) || fs_.devices.count(name()) || !fs_.contents.count(name())) return std::nullopt;
    return fs_.contents.at(name());
  }
  void next_write_takes(std::size_t taken, std::size_t) override {
    fs_.fail_at = fs_.operations + 1;
    fs_.partial_write = taken;
  }
  void link_to_name(const std::string& link) override { fs_.links[link] = name(); }
  std::string path(const std::string& name) const { return name; }
  std::vector<std::string> entries() override { return fs_.current_folder_names(); }
  files::memory_file_system& memory() { return fs_; }
  void put_file(const std::string& entry, const bytes& data) override { fs_.contents[entry] = data; }
  void put_folder(const std::string& entry) override { fs_.folders.insert(entry); }
  void put_link(const std::string& entry, const std::string& to) override { fs_.links[entry] = to; }
  std::optional<bytes> held(const std::string& entry) override {
    const std::string at = fs_.calls().target(entry);
    if (!fs_.contents.count(at) || fs_.folders.count(at)) return std::nullopt;
    return fs_.contents.at(at);
  }
  std::string kind_of(const std::string& entry) override {
    if (fs_.links.count(entry)) return "link";
    if (fs_.folders.count(entry)) return "folder";
    return fs_.contents.count(entry) ? "file" : "none";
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
      {"a device other than the null device", kind::device, {}, std::nullopt, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    in_both_worlds([&](world& w) {
      w.make(c.k, c.data);
      EXPECT_EQ(w.fs().read(w.name()), c.read);
      EXPECT_EQ(w.fs().is_regular_file(w.name()), c.k == kind::file || c.k == kind::read_only);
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

TEST(FileSystem, AWriteThatStopsPartWayLeavesOnlyTheBytesThatReachedTheFile) {
  in_both_worlds([](world& w) {
    w.make(kind::file, bytes(100, 'z'));
    auto out = w.fs().create(w.name());
    ASSERT_TRUE(out);
    const bytes data(50, 'n');
    w.next_write_takes(20, 20);
    EXPECT_FALSE(out->write(data));
    EXPECT_EQ(w.contents(), bytes(20, 'n')) << "no byte of the earlier file past the ones written";
    EXPECT_FALSE(out->close()) << "the failed write is reported at the close";
    EXPECT_EQ(w.contents(), bytes(20, 'n'));
  });
}

TEST(FileSystem, AFailedWriteIsReportedAtTheCloseThoughLaterWritesWork) {
  in_both_worlds([](world& w) {
    w.make(kind::file, bytes(100, 'z'));
    auto out = w.fs().create(w.name());
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write(bytes(10, 'a')));
    w.next_write_takes(5, 15);
    EXPECT_FALSE(out->write(bytes(10, 'b')));
    EXPECT_FALSE(out->close());
    EXPECT_EQ(w.contents(), to_bytes("aaaaaaaaaabbbbb"));
  });
}

TEST(FileSystem, ReadTakesNoMoreThanOneByteOverItsLimit) {
  const bytes ten = to_bytes("0123456789");
  const struct {
    std::uint64_t limit;
    std::size_t size;
  } cases[] = {{files::no_limit, 10}, {100, 10}, {10, 10}, {9, 10}, {4, 5}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    in_both_worlds([&](world& w) {
      w.make(kind::file, ten);
      EXPECT_EQ(w.fs().read(w.name(), c.limit), bytes(ten.begin(), ten.begin() + static_cast<std::ptrdiff_t>(c.size)));
    });
  }
  in_both_worlds([&](world& w) {
    w.make(kind::file, {});
    EXPECT_EQ(w.fs().read(w.name(), 0), bytes{});
    EXPECT_EQ(w.fs().read(w.name()), bytes{});
  });
}

TEST(FileSystem, AnOpenedOutputTellsTheFileItOpened) {
  in_both_worlds([](world& w) {
    w.make(kind::file, to_bytes("old"));
    w.link_to_name("the.link");
    const auto file = w.fs().identity(w.name());
    ASSERT_TRUE(file);
    auto out = w.fs().create(w.name());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->identity(), file);
    EXPECT_TRUE(out->close());
    std::string link = w.name();
    link.replace(link.size() - std::string("the.file").size(), std::string::npos, "the.link");
    auto through_link = w.fs().create(link);
    ASSERT_TRUE(through_link);
    EXPECT_EQ(through_link->identity(), file) << "through a link, the file it stands for";
    EXPECT_TRUE(through_link->close());
    auto other = w.fs().create(link + ".other");
    ASSERT_TRUE(other);
    EXPECT_NE(other->identity(), file);
  });
}

// Where an output is opened on disk: a FIFO with or without a reader, a
// socket and a device are refused at once, the null device is written.
TEST(FileSystem, OnlyRegularFilesAndTheNullDeviceAreOpenedAsOutputsAndNoOpenWaits) {
  real_world w;
  files::file_system& fs = w.fs();
  const std::string fifo = w.path("a.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(fs.create(fifo)) << "a FIFO without a reader";
  {
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(fs.create(fifo)) << "a FIFO with a reader";
    ::close(reader);
  }
  EXPECT_FALSE(fs.read(fifo));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

  // A socket's name is short: in the system's folder for them.
  const std::string socket_name = "/tmp/file_system_test." + std::to_string(::getpid()) + ".socket";
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_name.size(), sizeof address.sun_path);
  socket_name.copy(address.sun_path, socket_name.size());
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_FALSE(fs.create(socket_name)) << "a socket";
  ::close(listening);
  std::filesystem::remove(socket_name);

  for (const char* device : {"/dev/full", "/dev/zero", "/dev/tty"}) {
    if (std::filesystem::exists(device)) {
      EXPECT_FALSE(fs.create(device)) << device;
    }
  }
  auto null_device = fs.create("/dev/null");
  ASSERT_TRUE(null_device);
  EXPECT_TRUE(null_device->write(to_bytes("gone")));
  EXPECT_TRUE(null_device->close());
}

TEST(FileSystem, ALargeSparseFileIsMeasuredNotReadWhole) {
  real_world w;
  const std::string name = w.name();
  {
    std::ofstream(name, std::ios::binary).put('x');
  }
  std::filesystem::resize_file(name, std::uint64_t{1} << 30);
  const auto started = std::chrono::steady_clock::now();
  const auto data = w.fs().read(name, 1000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 1001u);
  EXPECT_EQ((*data)[0], 'x');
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
      EXPECT_FALSE(w.fs().read(w.name()));
      EXPECT_EQ(w.fs().identity(w.name()).has_value(), c.k == kind::folder);
    });
  }
}

}  // namespace

namespace {

// A name opened only to learn that it can be written: an existing file
// keeps its bytes, a file the open made is gone again, and a device is
// never removed.
TEST(FileSystem, AnAbandonedOpenLeavesTheNameAsItWas) {
  in_both_worlds([](world& w) {
    w.make(kind::file, to_bytes("kept"));
    auto existing = w.fs().create(w.name());
    ASSERT_TRUE(existing);
    existing->abandon();
    EXPECT_EQ(w.contents(), to_bytes("kept"));
  });
  in_both_worlds([](world& w) {
    auto made = w.fs().create(w.name());
    ASSERT_TRUE(made);
    made->abandon();
    EXPECT_FALSE(w.fs().identity(w.name())) << "no file where there was none";
  });
  real_world w;
  auto null_device = w.fs().create("/dev/null");
  ASSERT_TRUE(null_device);
  null_device->abandon();
  struct stat info;
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace

namespace {

// The new files beside the case's name: those of its outputs, and those
// that earlier runs left.
std::vector<std::string> new_files(world& w) {
  std::vector<std::string> found;
  for (const std::string& entry : w.entries()) {
    if (files::is_new_file_of("the.file.diskweave-part-", entry)) found.push_back(entry);
  }
  return found;
}

// The new file's last part stays within the 255 bytes that file systems
// take, with the largest numbers a run can give: a last part past 200
// bytes is cut there, never inside a UTF-8 character, and the folder is
// never cut.
TEST(FileSystem, TheNewFilesNameKeepsAtMost200BytesOfTheLastPart) {
  const std::string suffix(files::new_file_suffix);
  const std::string n200(200, 'n');
  const std::string e_acute = "\xC3\xA9";  // 2 bytes
  const std::string euro = "\xE2\x82\xAC";  // 3 bytes
  std::string deep_folder;
  for (int i = 0; i < 100; ++i) deep_folder += "ab/";  // 300 bytes of folders
  const struct {
    const char* name;
    std::string last;
    std::string kept;
  } cases[] = {
      {"a short name", "new.fds", "new.fds"},
      {"200 bytes", n200, n200},
      {"201 bytes", n200 + "x", n200},
      {"241 bytes", n200 + std::string(41, 'x'), n200},
      {"255 bytes", n200 + std::string(55, 'x'), n200},
      {"a 2-byte character over the cut", std::string(199, 'n') + e_acute + "x", std::string(199, 'n')},
      {"a 3-byte character over the cut", std::string(198, 'n') + euro + "x", std::string(198, 'n')},
      {"a 3-byte character ending at the cut", std::string(197, 'n') + euro + "x", std::string(197, 'n') + euro},
      {"a character right after the cut", n200 + e_acute, n200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& folder : {std::string(), std::string("out/"), std::string("./"), deep_folder}) {
      SCOPED_TRACE(folder);
      const std::string numbers = "4294967295-18446744073709551615";
      const std::string name = files::new_file_name(folder + c.last, 4294967295u, 18446744073709551615u);
      EXPECT_EQ(name, folder + c.kept + suffix + numbers);
      EXPECT_LE(name.size() - folder.size(), 255u);
      EXPECT_TRUE(files::is_new_file_of(c.kept + suffix, name.substr(folder.size())));
    }
  }
}

// An output that replaces: the name keeps what it held until the close,
// then holds the new bytes whole; no new file is left, and the older
// file's permission bits stay.
TEST(FileSystem, AReplacingOutputChangesTheNameOnlyAtItsClose) {
  const bytes older = to_bytes("an earlier, longer file");
  const bytes written = to_bytes("new bytes");
  const struct {
    const char* name;
    kind k;
    bool replaceable;
  } cases[] = {
      {"a missing file", kind::missing, true},      {"a file", kind::file, true},
      {"a folder", kind::folder, false},            {"a read-only file", kind::read_only, false},
      {"a device other than the null device", kind::device, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    in_both_worlds([&](world& w) {
      w.make(c.k, older);
      const auto before = w.contents();
      files::cause why;
      auto out = w.fs().replace(w.name(), why);
      ASSERT_EQ(out != nullptr, c.replaceable);
      if (!out) {
        EXPECT_EQ(why, files::cause::not_writable);
        EXPECT_EQ(w.contents(), before);
        EXPECT_EQ(new_files(w), std::vector<std::string>{});
        return;
      }
      EXPECT_EQ(out->created(), c.k == kind::missing);
      EXPECT_TRUE(out->write(written));
      EXPECT_EQ(w.contents(), before) << "the name is unchanged while the new file is written";
      EXPECT_EQ(new_files(w).size(), 1u);
      EXPECT_TRUE(out->close());
      EXPECT_EQ(w.contents(), written);
      EXPECT_EQ(new_files(w), std::vector<std::string>{}) << "the new file is the name now";
    });
  }
  real_world w;
  w.make(kind::file, older);
  ::chmod(w.name().c_str(), 0640);
  files::cause why;
  auto out = w.fs().replace(w.name(), why);
  ASSERT_TRUE(out);
  EXPECT_TRUE(files::finish(*out, written));
  struct stat info;
  ASSERT_EQ(::stat(w.name().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the older file's permission bits";
}

// Abandoned, or refused by the check before the rename: the name is as it
// was, and no new file is left.
TEST(FileSystem, AReplacingOutputAbandonedLeavesTheNameAsItWas) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over a file" : "where there was none");
    in_both_worlds([&](world& w) {
      if (existed) w.make(kind::file, to_bytes("kept"));
      const auto before = w.contents();
      files::cause why;
      auto out = w.fs().replace(w.name(), why);
      ASSERT_TRUE(out);
      EXPECT_TRUE(out->write(to_bytes("new")));
      std::optional<files::file_identity> asked;
      EXPECT_FALSE(out->close([&](const std::optional<files::file_identity>& older) {
        asked = older;
        return false;
      }));
      EXPECT_EQ(asked.has_value(), existed) << "the file that the name stands for";
      EXPECT_EQ(w.contents(), before);
      EXPECT_EQ(new_files(w), std::vector<std::string>{});
      auto dropped = w.fs().replace(w.name(), why);
      ASSERT_TRUE(dropped);
      EXPECT_TRUE(dropped->write(to_bytes("new")));
      dropped.reset();  // neither closed nor abandoned
      EXPECT_EQ(w.contents(), before);
      EXPECT_EQ(new_files(w), std::vector<std::string>{});
    });
  }
}

// Beside the name, entries of the new files' form or near it: only a
// regular file of the form that no live run holds is removed, as the rest
// of a run ended before its rename; the output goes on beside the others.
TEST(FileSystem, OnlyANewFileThatNoLiveRunHoldsIsRemovedAsALeftover) {
  const bytes users = to_bytes("a file of the user's");
  const struct {
    const char* name;
    const char* entry;
    const char* kind;  // file, folder, link, dangling
    bool removed;
  } cases[] = {
      {"the rest of a run that ended", "the.file.diskweave-part-7-1", "file", true},
      {"a file of an older form", "the.file.diskweave-part", "file", false},
      {"a file of a name near the form", "the.file.diskweave-part-7-x", "file", false},
      {"a link to a file of the user's", "the.file.diskweave-part-7-2", "link", false},
      {"a dangling link", "the.file.diskweave-part-7-3", "dangling", false},
      {"a folder", "the.file.diskweave-part-7-4", "folder", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    in_both_worlds([&](world& w) {
      w.make(kind::file, to_bytes("older"));
      const std::string kind = c.kind;
      if (kind == "file") w.put_file(c.entry, users);
      if (kind == "folder") w.put_folder(c.entry);
      if (kind == "link" || kind == "dangling") {
        w.put_file("users.file", users);
        w.put_link(c.entry, kind == "link" ? "users.file" : "nowhere.file");
      }
      files::cause why;
      auto out = w.fs().replace(w.name(), why);
      ASSERT_TRUE(out);
      EXPECT_TRUE(files::finish(*out, to_bytes("new")));
      EXPECT_EQ(w.contents(), to_bytes("new"));
      if (c.removed) {
        EXPECT_EQ(w.kind_of(c.entry), "none");
        return;
      }
      EXPECT_EQ(w.kind_of(c.entry), kind == "dangling" ? "link" : kind);
      if (kind == "file" || kind == "link") {
        EXPECT_EQ(w.held(c.entry), users);
      }
    });
  }
}

// Two outputs of one name at once, the first closed after the second has
// opened (as two runs of the merge): neither removes or renames the
// other's new file, each puts its own bytes in place whole, and the one
// renamed last stands.
TEST(FileSystem, TwoLiveOutputsOfOneNameEachPutTheirOwnFileInPlace) {
  for (const bool first_closes_first : {true, false}) {
    SCOPED_TRACE(first_closes_first ? "the first closed first" : "the second closed first");
    in_both_worlds([&](world& w) {
      w.make(kind::file, to_bytes("older"));
      files::cause why;
      auto first = w.fs().replace(w.name(), why);
      ASSERT_TRUE(first);
      ASSERT_TRUE(first->write(bytes(3000, 'a')));
      auto second = w.fs().replace(w.name(), why);
      ASSERT_TRUE(second) << "the first's new file is no leftover";
      EXPECT_EQ(new_files(w).size(), 2u);
      ASSERT_TRUE(second->write(bytes(2000, 'b')));
      auto& last = first_closes_first ? second : first;
      auto& earlier = first_closes_first ? first : second;
      EXPECT_TRUE(earlier->close());
      EXPECT_EQ(w.contents(), first_closes_first ? bytes(3000, 'a') : bytes(2000, 'b'));
      EXPECT_TRUE(last->close());
      EXPECT_EQ(w.contents(), first_closes_first ? bytes(2000, 'b') : bytes(3000, 'a'));
      EXPECT_EQ(new_files(w), std::vector<std::string>{});
    });
  }
}

// Between the write and the rename another program moved the new file
// away and put one of its own under that name: the output stops, removes
// nothing, and the name keeps the older file.
TEST(FileSystem, ANewFileWhoseNameNoLongerStandsForItIsNeitherRenamedNorRemoved) {
  in_both_worlds([](world& w) {
    w.make(kind::file, to_bytes("older"));
    files::cause why;
    auto out = w.fs().replace(w.name(), why);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write(to_bytes("the run's bytes")));
    const auto made = new_files(w);
    ASSERT_EQ(made.size(), 1u);
    auto* memory = dynamic_cast<memory_world*>(&w);
    if (memory) {
      memory->memory().put_behind(made[0], to_bytes("another program's"));
    } else {
      auto& real = dynamic_cast<real_world&>(w);
      std::filesystem::rename(real.path(made[0]), real.path("moved.file"));
      w.put_file(made[0], to_bytes("another program's"));
    }
    EXPECT_FALSE(out->close());
    EXPECT_EQ(out->failure(), files::cause::folder_changed);
    EXPECT_EQ(w.contents(), to_bytes("older"));
    EXPECT_EQ(w.held(made[0]), to_bytes("another program's"));
  });
}

// Each step of the replacement failed in turn: before the rename, the
// older file stays byte for byte and no new file is left; once it is
// renamed (a close after it, a flush of the folder) the new file is in
// place and the output no failure, a folder not flushed told. On Windows
// too the new file is held open until it is renamed, through its handle.
TEST(FileSystem, EachFailedStepOfAReplacementLeavesTheOlderFileOrTheWholeNewOne) {
  const bytes older = to_bytes("the older image");
  const bytes written(5000, 0x5A);
  for (const bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "as on Windows" : "elsewhere");
    std::set<std::string> failed;
    for (int n = 1;; ++n) {
      files::memory_file_system fs;
      fs.windows = windows;
      fs.contents["new.fds"] = older;
      fs.fail_at = n;
      files::cause why;
      auto out = fs.replace("new.fds", why);
      bool done = false;
      if (out) {
        const bool wrote = out->write(written);
        done = out->close() && wrote;
      }
      if (fs.failed.empty()) {
        EXPECT_TRUE(done);
        break;
      }
      SCOPED_TRACE(fs.failed);
      const std::string verb = fs.failed.substr(0, fs.failed.find(' '));
      failed.insert(verb);
      const bool renamed = verb == "flush_folder" || verb == "close";
      EXPECT_EQ(done, renamed);
      if (out) {
        EXPECT_EQ(out->folder_unflushed(), verb == "flush_folder");
      }
      for (const auto& [name, data] : fs.contents) EXPECT_FALSE(files::is_new_file_of("new.fds.diskweave-part-", name));
      EXPECT_EQ(fs.contents.at("new.fds"), renamed ? written : older);
    }
    EXPECT_EQ(failed, (std::set<std::string>{"create", "write", "flush", "close", "rename", "flush_folder"}));
  }
}

// A name that is a link stays a link: the file it points to is replaced,
// in the folder where it stands.
TEST(FileSystem, AReplacedLinkStaysALinkToTheNewFile) {
  real_world w;
  std::filesystem::create_directory(w.path("images"));
  {
    std::ofstream(w.path("images/game.fds")) << "older";
  }
  std::filesystem::create_symlink("images/game.fds", w.path("link.fds"));
  files::cause why;
  auto out = w.fs().replace(w.path("link.fds"), why);
  ASSERT_TRUE(out);
  EXPECT_TRUE(files::finish(*out, to_bytes("new")));
  EXPECT_TRUE(std::filesystem::is_symlink(w.path("link.fds")));
  std::ifstream in(w.path("images/game.fds"), std::ios::binary);
  EXPECT_EQ(bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), to_bytes("new"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(w.path("."))) {
    EXPECT_EQ(entry.path().string().find(files::new_file_suffix), std::string::npos) << entry.path();
  }
}

// Ended by Ctrl-C, SIGTERM or SIGHUP while the new file exists: the run
// removes it first, and the older file stays.
TEST(FileSystem, ARunEndedBySignalWhileItWritesLeavesNoNewFile) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    real_world w;
    w.make(kind::file, to_bytes("older"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      files::real_file_system fs;
      files::cause why;
      auto out = fs.replace(w.name(), why);
      if (!out || !out->write(to_bytes("half of a new"))) _exit(3);
      ::raise(signal_number);
      _exit(4);
    }
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal_number) << raw;
    EXPECT_EQ(w.contents(), to_bytes("older"));
    EXPECT_EQ(new_files(w), std::vector<std::string>{});
  }
}

}  // namespace

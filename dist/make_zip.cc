// Writes a zip archive of one folder, the same bytes for the same files:
// entries sorted by name, every time the one given, no owner, stored as
// they are (no compression, so nothing but the standard library is needed).
//
//   make_zip OUTPUT.zip SECONDS_SINCE_1970 FOLDER
//
// The archive holds FOLDER's name as its one top folder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

std::uint32_t crc32(const bytes& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put16(bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

struct entry {
  std::string name;  // with "/" at the end for a folder
  bytes data;
  std::uint32_t mode;  // Unix mode bits, kept for unzip on Linux
};

struct dos_time {
  std::uint16_t time, date;
};

dos_time to_dos(std::time_t seconds) {
  const std::tm* t = std::gmtime(&seconds);
  const int year = std::max(t->tm_year + 1900, 1980);
  return {static_cast<std::uint16_t>(t->tm_hour << 11 | t->tm_min << 5 | t->tm_sec / 2),
          static_cast<std::uint16_t>((year - 1980) << 9 | (t->tm_mon + 1) << 5 | t->tm_mday)};
}

// The fields that a local header and a central directory record share.
void common_fields(bytes& out, const entry& e, dos_time when) {
  put16(out, 20);  // version needed: 2.0
  put16(out, 0);   // flags
  put16(out, 0);   // stored
  put16(out, when.time);
  put16(out, when.date);
  put32(out, crc32(e.data));
  put32(out, static_cast<std::uint32_t>(e.data.size()));
  put32(out, static_cast<std::uint32_t>(e.data.size()));
  put16(out, static_cast<std::uint32_t>(e.name.size()));
  put16(out, 0);  // no extra field: no owner, no second time
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_zip OUTPUT.zip SECONDS_SINCE_1970 FOLDER\n");
    return 2;
  }
  const dos_time when = to_dos(static_cast<std::time_t>(std::stoll(argv[2])));
  const fs::path folder = fs::path(argv[3]).lexically_normal();
  const fs::path base = folder.parent_path();

  std::vector<entry> entries{{folder.filename().generic_string() + "/", {}, 040755}};
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    const std::string name = item.path().lexically_relative(base).generic_string();
    if (item.is_directory()) {
      entries.push_back({name + "/", {}, 040755});
    } else {
      std::ifstream in(item.path(), std::ios::binary);
      bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const bool program = (item.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
      entries.push_back({name, std::move(data), program ? 0100755u : 0100644u});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) { return a.name < b.name; });

  bytes out, directory;
  for (const entry& e : entries) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    common_fields(out, e, when);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());

    put32(directory, 0x02014b50);
    put16(directory, 3 << 8 | 20);  // made on Unix, so that the mode counts
    common_fields(directory, e, when);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, e.mode << 16 | (e.name.ends_with("/") ? 0x10u : 0u));
    put32(directory, offset);
    directory.insert(directory.end(), e.name.begin(), e.name.end());
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);

  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file.flush()) {
    std::fprintf(stderr, "make_zip: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

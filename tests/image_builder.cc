/*
 * Builds disk images in memory from side descriptions, along with the text list and leftover bytes
 * expected from splitting them. A side goes through side::blocks, which lays its blocks end to
 * end, then side::whole, which brings them to the side's fixed size; image and qd_image join such
 * sides. expected_list and side::expected_rest work from the same descriptions, so a change to one
 * field shows in both input and expectation. The content makers use no clock or outside entropy,
 * so equal arguments give equal bytes in each run.
 */
#include "tests/image_builder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace fixture {

namespace {

void append(bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

template <typename Range>
void append_range(bytes& out, const Range& range) {
  out.insert(out.end(), range.begin(), range.end());
}

// The pattern must be a printf format for one unsigned value; text beyond 15 characters would be
// cut.
std::string hex(unsigned value, const char* pattern = "%02x") {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

// One list line: text cut at its width, then CR LF.
void line(bytes& out, const std::string& text, std::size_t width) {
  std::string cut = text.substr(0, width);
  // Short text is filled with NUL bytes, not spaces, so the line keeps its fixed length.
  cut.resize(width, '\0');
  append(out, cut + "\r\n");
}

}  // namespace

std::uint16_t qd_block_crc(const bytes& block) {
  std::uint16_t reg = 0x8000;
  bytes fed = block;
  // The two zero bytes push the block's last 16 bits through the register; without them those bits
  // would not be fully divided. An empty block shows the effect: 0x8000 shifts down to 0x0001 in
  // 15 steps, and the 16th gives 0x8408.
  fed.insert(fed.end(), {0, 0});
  for (const std::uint8_t byte : fed) {
    for (int bit = 0; bit < 8; ++bit) {
      // The outgoing bit is read before the shift drops it, and decides whether the polynomial is
      // applied. Bits enter at the top, each byte's lowest bit first.
      const bool out = reg & 1;
      reg = static_cast<std::uint16_t>(reg >> 1 | ((byte >> bit) & 1) << 15);
      if (out) reg ^= 0x8408;
    }
  }
  return reg;
}

namespace {

// Appends the block, and in a QD side its CRC, low byte first.
void put_block(bytes& out, const bytes& block, const disk::side_form& form) {
  append_range(out, block);
  if (!form.has_crcs()) return;
  const std::uint16_t crc = qd_block_crc(block);
  out.push_back(static_cast<std::uint8_t>(crc & 0xff));
  out.push_back(static_cast<std::uint8_t>(crc >> 8));
}

}  // namespace

bytes side::blocks(const disk::side_form& form) const {
  bytes out;
  bytes block;
  block.push_back(disk_info_code);
  append(block, "*NINTENDO-HVC*");
  block.push_back(maker);
  append(block, disk_name);
  // The order here is the order on the disk. disk_name above is written at its own length, so it
  // must be 4 characters or all later fields move.
  for (std::uint8_t b : {version, side_number, disk_number, error_9, error_10, boot_file}) block.push_back(b);
  append_range(block, unknown_5);
  append_range(block, release);
  append_range(block, created);
  append_range(block, unknown_19);
  put_block(out, block, form);
  // The stored count may differ from the number of files; the loop below writes all of them,
  // hidden ones included.
  put_block(out, {file_amount_code, static_cast<std::uint8_t>(counted())}, form);
  for (const disk_file& f : files) {
    block = {f.header_code, f.number, f.id};
    append(block, f.name);
    block.push_back(static_cast<std::uint8_t>(f.ram & 0xff));
    block.push_back(static_cast<std::uint8_t>(f.ram >> 8));
    // Only the low 16 bits of the size are stored, low byte first: 300 bytes (0x012c) become 2c
    // 01.
    block.push_back(static_cast<std::uint8_t>(f.data.size() & 0xff));
    block.push_back(static_cast<std::uint8_t>(f.data.size() >> 8));
    block.push_back(f.type);
    put_block(out, block, form);
    block = {f.data_code};
    append_range(block, f.data);
    put_block(out, block, form);
  }
  // The rest goes in as it is, with no CRC even in a form that has them.
  append_range(out, rest);
  return out;
}

bytes side::whole(const disk::side_form& form) const {
  bytes out = blocks(form);
  // Fills with zeros up to the side's size, but also silently cuts blocks that run past it.
  out.resize(static_cast<std::size_t>(form.size), 0);
  return out;
}

int file_bytes(std::size_t size) { return static_cast<int>(disk::fds_form.file_bytes(static_cast<std::int64_t>(size))); }

// Counts hidden files too, but not the rest, so the result is the offset just behind the last
// file.
int side::used(const disk::side_form& form) const {
  int total = form.first_file_header();
  for (const disk_file& f : files) total += static_cast<int>(form.file_bytes(static_cast<std::int64_t>(f.data.size())));
  return total;
}

bytes side::expected_rest(const disk::side_form& form) const {
  const bytes all = blocks(form);
  // With a count of 0 no file is recognised, so the rest begins where the first file header stands
  // and takes in the files' own blocks.
  std::size_t from = static_cast<std::size_t>(counted() == 0 ? form.first_file_header() : used(form));
  // Trailing zeros are dropped because they look the same as the side's zero fill: a rest of 12 34
  // 00 00 is expected back as 12 34.
  std::size_t end = all.size();
  while (end > from && all[end - 1] == 0) --end;
  if (end <= from) return {};
  return bytes(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(end));
}

// The name stays 8 characters because only the number's last digit is used. Number 11 gives FILE1,
// id 0x4b, address 0x6021 and pattern seed 12.
disk_file numbered_file(std::uint8_t number, std::size_t size, std::uint8_t type) {
  return {number, static_cast<std::uint8_t>(number ^ 0x40), "FILE" + std::to_string(number % 10) + "   ",
          static_cast<std::uint16_t>(0x6000 + number * 3), type, pattern(size, static_cast<std::uint8_t>(number + 1))};
}

side with_files(std::vector<disk_file> files, int hidden) {
  side s;
  s.files = std::move(files);
  s.hidden = hidden;
  return s;
}

bytes image(const std::vector<side>& sides, bool image_header) {
  bytes out;
  if (image_header) {
    append(out, "FDS\x1a");
    out.push_back(static_cast<std::uint8_t>(sides.size()));
    // Four signature bytes and the side count are followed by 11 zeros, making a 16-byte header.
    out.resize(16, 0);
  }
  for (const side& s : sides) append_range(out, s.whole());
  return out;
}

bytes qd_image(const std::vector<side>& sides) {
  bytes out;
  for (const side& s : sides) append_range(out, s.whole(disk::qd_form));
  return out;
}

bytes expected_list(const std::vector<side>& sides, bool image_header) {
  bytes out;
  // The side count is one raw byte, not digits: two sides give the byte 0x02.
  out.insert(out.end(), {'[', 'S', 'I', 'D', 'E', 'S', ']', static_cast<std::uint8_t>(sides.size()), '\r', '\n'});
  if (image_header) append(out, "HEADER\r\n");
  for (const side& s : sides) {
    line(out, "[MAKER]" + hex(s.maker), 9);
    line(out, s.disk_name, 4);
    // The value appears twice, as two hex digits and as the raw character, which may be a NUL: 9 +
    // 2 + 1 makes the width 12.
    line(out, "[VERSION]" + hex(s.version) + std::string(1, static_cast<char>(s.version)), 12);
    line(out, "[SIDE]" + hex(s.side_number, "%x"), 7);
    line(out, "[DISK]" + hex(s.disk_number, "%x"), 7);
    line(out, "[ERROR 9]" + hex(s.error_9) + std::string(1, static_cast<char>(s.error_9)), 12);
    line(out, "[ERROR 10]" + hex(s.error_10) + std::string(1, static_cast<char>(s.error_10)), 13);
    line(out, "[BOOT]" + hex(s.boot_file), 8);
    std::string groups;
    for (auto b : s.unknown_5) groups += hex(b) + " ";
    line(out, "[????]" + groups, 21);
    std::string pairs;
    for (auto b : s.release) pairs += hex(b);
    line(out, "[RELEASE]" + pairs, 15);
    pairs.clear();
    for (auto b : s.created) pairs += hex(b);
    line(out, "[CREATED]" + pairs, 15);
    pairs.clear();
    for (auto b : s.unknown_19) pairs += hex(b);
    line(out, "[????]" + pairs, 44);
    line(out, "[FILES]" + hex(static_cast<unsigned>(s.counted())), 9);
    // A count of 0 lists no files even if the side holds some; otherwise hidden files are listed
    // as well.
    const std::size_t shown = s.counted() == 0 ? 0 : s.files.size();
    for (std::size_t i = 0; i < shown; ++i) {
      const disk_file& f = s.files[i];
      line(out,
           "[FILE]" + hex(f.number) + " [ID]" + hex(f.id) + " " + f.name + " [RAM]" + hex(f.ram, "%04x") +
               " [SIZE]" + hex(static_cast<unsigned>(f.data.size()), "%04x") + " [TYPE]" + hex(f.type, "%x"),
           53);
    }
    const int tally = shown == 0 ? 57 : s.tally();
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "[DISK SPACE USED] %02x (%05i)", tally, tally);
    // A tally of 57 prints as 39 (00057), 28 characters, so two NULs follow; four hex digits fill
    // the 30 exactly.
    line(out, trailer, 30);
    line(out, "", 0);
  }
  return out;
}

bool write_file(const std::string& path, const bytes& data) {
  std::error_code ignored;
  // A failure here is ignored because opening the file then fails too and the result reports it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Closing comes before the check, since buffered data may only fail to be written at this point.
  out.close();
  return !out.fail();
}

bytes to_bytes(const std::string& text) { return bytes(text.begin(), text.end()); }
std::string to_string(const bytes& data) { return std::string(data.begin(), data.end()); }

bytes pattern(std::size_t n, std::uint8_t seed) {
  bytes out(n);
  // i * 7 alone would repeat every 256 bytes; i >> 8 makes each such stretch differ. With seed 1,
  // byte 0 is 31 and byte 256 is 32.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + (i >> 8));
  return out;
}

bytes noise(std::size_t n, std::uint32_t seed) {
  // The standard fixes this generator's output for a given seed, so the bytes agree across
  // platforms.
  std::mt19937 random(seed);
  bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

bytes script_text(std::size_t n, std::uint32_t seed) {
  static const char* const words[] = {"THE", "KING", "IS", "IN", "CASTLE", "OF", "A", "SWORD", "TAKE", "THIS",
                                      "YOU", "MUST", "GO", "NORTH", "TO", "FIND", "KEY", "DOOR", "HELLO", "BRAVE",
                                      "HERO", "WE", "HAVE", "BEEN", "WAITING", "FOR", "DARK", "TOWER", "ROAD"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < n) {
    text += words[random() % std::size(words)];
    text += random() % 7 == 0 ? '\n' : ' ';
  }
  // The loop may overshoot, so the last word can be cut short.
  text.resize(n);
  return to_bytes(text);
}

side count_above_files_side() {
  side s = with_files({numbered_file(0, 1059), numbered_file(1, 10), numbered_file(2, 4096, 1), numbered_file(3, 4096, 1),
                       numbered_file(4, 1)});
  // Six files are claimed while only five exist.
  s.file_count = 6;
  return s;
}

std::vector<side> sample_sides() {
  side a;
  a.maker = 0xa4;
  a.disk_name = "ZLD ";
  a.release = {0x61, 0x03, 0x10};
  a.created = {0x61, 0x02, 0x21};
  a.boot_file = 1;
  for (int i = 0; i < 19; ++i) a.unknown_19[i] = static_cast<std::uint8_t>(i * 3);
  a.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(224, 1)},
      {0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(4096, 2)},
      {0x02, 0x05, "CHARS   ", 0x0000, 1, pattern(2048, 3)},
      {0x03, 0x10, "BOOT    ", 0xdff8, 0, pattern(0, 4)},
      {0x04, 0x20, "EXTRA   ", 0x7000, 0, pattern(300, 5)},
  };
  a.hidden = 1;
  // Side b starts as a copy, so the hidden count and boot file must be reset; maker, name and
  // dates stay shared.
  side b = a;
  b.side_number = 1;
  b.boot_file = 0;
  b.hidden = 0;
  b.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(224, 1)},
      {0x0a, 0x0a, "LEVEL1  ", 0x6000, 0, pattern(8000, 6)},
      {0x0b, 0x0b, "SPRITES ", 0x1000, 1, pattern(4096, 7)},
  };
  return {a, b};
}

std::vector<side> game_sides() {
  side a;
  a.boot_file = 0x01;
  // The numbers skip 4, so a file's number is not always its position.
  a.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(0x2000, 2)},
      {0x02, 0x02, "CHR     ", 0x0000, 1, pattern(0x2000, 3)},
      {0x03, 0x03, "BANK1   ", 0xc000, 0, pattern(0x1000, 4)},
      {0x05, 0x05, "BANK2   ", 0xd000, 0, pattern(0x800, 5)},
  };
  side b;
  b.side_number = 1;
  b.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x0a, 0x0a, "LEVEL1  ", 0x6000, 0, pattern(1024, 6)},
  };
  return {a, b};
}

// The list is taken by value, so the edit changes a copy and the caller's sides stay as they were.
std::vector<side> edited(std::vector<side> sides, const std::function<void(std::vector<side>&)>& edit) {
  edit(sides);
  return sides;
}

}  // namespace fixture

// Writes the cases of the differential run: each case a folder with the
// files a run starts from (files/), the standard input of each program run
// (input.N), and its steps (steps), the runs and the edits between them as
// lines for the driver's shell (tests/differential/run.sh). A case follows
// from the seed and its number alone, so that two runs see the same cases.
//
//   differential_cases SEED FIRST COUNT FOLDER
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/generated_image.h"
#include "tests/image_builder.h"

namespace {

using fixture::side;

// splitmix64: the same numbers on every machine and standard library.
class random_source {
 public:
  explicit random_source(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  bool chance(int percent) { return below(100) < percent; }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }
  template <typename T>
  const T& pick(const std::vector<T>& from) { return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))]; }

 private:
  std::uint64_t state_;
};

std::string hex(unsigned value, const char* form = "%02X") {
  char out[16];
  std::snprintf(out, sizeof out, form, value);
  return out;
}

std::string dump_name(std::uint8_t number, int side_index) {
  return hex(number) + ".dk" + std::string(1, disk::side_letter(side_index));
}

std::string rest_name(int side_index) { return "REST.dk" + std::string(1, disk::side_letter(side_index)); }

// A word for the shell, as it stands.
std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Bytes for the shell's printf, every one as an octal escape.
std::string escaped(const std::string& data) {
  std::string out = "'";
  for (unsigned char c : data) {
    out += '\\';
    out += hex(c, "%03o");
  }
  return out + "'";
}

// ---- disks -----------------------------------------------------------------

struct disk_image {
  std::vector<side> sides;
  bool header = false;
  bool qd = false;
  bytes data;

  const disk::side_form& form() const { return qd ? disk::qd_form : disk::fds_form; }
  // Whether the list gets its header line: the splitter's test of the
  // first byte, which the end of an empty image passes.
  bool header_line() const { return !qd && (data.empty() || disk::splitter_sees_image_header(data[0])); }
};

std::string text_of(random_source& r, std::size_t n, bool odd) {
  static const std::string plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += odd ? static_cast<char>(r.byte()) : plain[static_cast<std::size_t>(r.below(static_cast<int>(plain.size())))];
  }
  return out;
}

std::size_t file_size(random_source& r) {
  const int kind = r.below(100);
  if (kind < 12) return 0;
  if (kind < 70) return static_cast<std::size_t>(r.between(1, 600));
  if (kind < 95) return static_cast<std::size_t>(r.between(600, 8000));
  return static_cast<std::size_t>(r.between(8000, 40000));
}

side random_side(random_source& r, const disk::side_form& form, int most_files) {
  side s;
  const bool odd = r.chance(25);
  s.maker = r.chance(70) ? 0x31 : r.byte();
  s.disk_name = text_of(r, 4, odd);
  s.version = odd ? r.byte() : static_cast<std::uint8_t>(r.below(3));
  s.side_number = r.chance(92) ? static_cast<std::uint8_t>(r.below(16)) : r.byte();
  s.disk_number = r.chance(92) ? static_cast<std::uint8_t>(r.below(16)) : r.byte();
  s.error_9 = odd ? r.byte() : 0;
  s.error_10 = odd ? r.byte() : 0;
  s.boot_file = r.chance(60) ? 0x0f : r.byte();
  if (odd) {
    for (auto& b : s.unknown_5) b = r.byte();
    for (auto& b : s.release) b = r.byte();
    for (auto& b : s.created) b = r.byte();
    for (auto& b : s.unknown_19) b = r.byte();
  }
  const int wanted = r.chance(8) ? 0 : r.chance(85) ? r.between(1, most_files) : r.between(1, 3 * most_files);
  const int numbering = r.below(10);
  std::uint8_t number = numbering < 5 ? 0 : r.byte();
  std::int64_t used = form.first_file_header();
  for (int i = 0; i < wanted; ++i) {
    std::size_t size = file_size(r);
    if (used + form.file_bytes(static_cast<std::int64_t>(size)) > form.size) break;
    used += form.file_bytes(static_cast<std::int64_t>(size));
    fixture::disk_file f = fixture::numbered_file(number, 0, static_cast<std::uint8_t>(r.chance(90) ? r.below(3) : r.byte()));
    f.data = fixture::pattern(size, r.byte());
    if (odd) f.name = text_of(r, 8, true);
    if (r.chance(30)) f.ram = static_cast<std::uint16_t>(r.next());
    s.files.push_back(f);
    // In turn, with gaps, or now and then a number that the side has already.
    if (numbering == 9 && r.chance(30) && !s.files.empty()) {
      number = r.pick(s.files).number;
    } else {
      number = static_cast<std::uint8_t>(number + (numbering < 7 ? 1 : r.between(1, 40)));
    }
  }
  const int n = static_cast<int>(s.files.size());
  const int count = r.below(10);
  if (count >= 6 && count < 8 && n >= 2) {
    s.hidden = r.between(1, n - 1);  // the files after the count, found by their code
  } else if (count == 8) {
    s.file_count = r.chance(80) ? n + r.between(1, 3) : 255;  // counts files that are not there
  } else if (count == 9 && n > 0) {
    s.file_count = 0;  // its files are then the side's rest
  }
  const std::int64_t room = form.size - used;
  if (r.chance(20) && room > 0) {
    s.rest = fixture::pattern(static_cast<std::size_t>(std::min<std::int64_t>(room, r.between(1, 300))), r.byte());
    if (s.rest.front() == disk::file_header_block_code) s.rest.front() = 0x12;
    if (s.rest.back() == 0) s.rest.back() = 0x55;
  }
  // A full side: the last file takes what is left, or all but one byte.
  if (r.chance(6) && n > 0) {
    const std::int64_t left = form.size - used - static_cast<std::int64_t>(s.rest.size()) - r.below(2);
    const std::int64_t grown = static_cast<std::int64_t>(s.files.back().data.size()) + left;
    if (left > 0 && grown <= disk::max_file_size) s.files.back().data = fixture::pattern(static_cast<std::size_t>(grown), 9);
  }
  return s;
}

bytes build(const disk_image& d) {
  return d.qd ? fixture::qd_image(d.sides) : fixture::image(d.sides, d.header);
}

// Damage as real images have it.
void damage(random_source& r, disk_image& d) {
  if (d.data.empty()) return;
  const auto side_start = [&](int k) { return static_cast<std::size_t>(d.form().side_start(k, d.header)); };
  const int last = static_cast<int>(d.sides.size()) - 1;
  switch (r.below(9)) {
    case 0: {  // cut short, most often inside the last side's blocks
      const std::size_t from = side_start(last);
      const int reach = d.sides[static_cast<std::size_t>(last)].used(d.form()) + 40;
      d.data.resize(std::min(d.data.size(), from + static_cast<std::size_t>(r.below(reach))));
      break;
    }
    case 1:  // a header whose first byte is no "F"
      if (d.header) d.data[0] = 'G';
      break;
    case 2: {  // a wrong or null CRC
      if (!d.qd) break;
      const std::size_t k = side_start(r.below(last + 1));
      const std::size_t at = k + static_cast<std::size_t>(r.pick(std::vector<int>{56, 60, 78}));
      const bool null = r.chance(50);
      d.data[at] = null ? 0 : static_cast<std::uint8_t>(d.data[at] ^ 1);
      if (null) d.data[at + 1] = 0;
      break;
    }
    case 3: {  // a side that does not begin with a disk information block
      const std::size_t k = side_start(r.below(last + 1));
      d.data[k + static_cast<std::size_t>(r.below(15))] ^= static_cast<std::uint8_t>(r.between(1, 255));
      break;
    }
    case 4:  // bytes after the last whole side
      for (int i = r.between(1, 100); i > 0; --i) d.data.push_back(r.chance(50) ? 0 : r.byte());
      break;
    case 5:  // a header that counts other sides
      if (d.header) d.data[disk::image_header_side_count] = r.byte();
      break;
    default:  // a few bytes changed anywhere in the sides' blocks
      for (int i = r.between(1, 4); i > 0; --i) {
        const std::size_t k = side_start(r.below(last + 1));
        const std::size_t at = k + static_cast<std::size_t>(r.below(d.sides[0].used(d.form()) + 8));
        if (at < d.data.size()) d.data[at] = r.chance(40) ? disk::file_header_block_code : r.byte();
      }
  }
}

disk_image random_disk(random_source& r) {
  disk_image d;
  const int kind = r.below(1000);
  if (kind < 30) {  // no image at all: empty, a byte, a header alone, a text
    const int what = r.below(4);
    d.header = what != 1;
    d.data = what == 0 ? bytes{} : what == 1 ? bytes{r.byte()} : what == 2 ? fixture::image({}, true)
                                                                            : fixture::to_bytes("hello\r\nthere\r\n");
    return d;
  }
  d.qd = r.chance(20);
  d.header = !d.qd && r.chance(50);
  if (kind < 36) {  // many sides: past the letters, to the letter that wraps, past the list's count
    const int sides = kind < 33 ? r.between(27, 40) : r.pick(std::vector<int>{159, 160, 255, 256, 300});
    for (int i = 0; i < sides; ++i) d.sides.push_back(random_side(r, d.form(), r.chance(70) ? 1 : 0));
  } else if (kind < 350) {  // the tests' own generator of real-disk shapes
    bytes seed(static_cast<std::size_t>(r.between(100, 900)));
    for (auto& b : seed) b = r.byte();
    fixture::generated_image g = fixture::generate_image(seed);
    d.sides = g.sides;
    d.header = !d.qd && g.image_header;
  } else {
    const int sides = r.chance(60) ? 1 : r.chance(70) ? 2 : r.between(3, 6);
    const int most = r.chance(80) ? 6 : 30;
    for (int i = 0; i < sides; ++i) d.sides.push_back(random_side(r, d.form(), most));
  }
  d.data = build(d);
  if (r.chance(30)) damage(r, d);
  return d;
}

// Where the splitter puts the records of a disk's list, as far as its
// sides keep to their counts.
struct list_places {
  int sides_count = 7;
  std::vector<int> side_records;
  std::vector<std::vector<int>> file_records;
  int size = 10;
};

list_places places_of(const disk_image& d) {
  list_places p;
  p.size = d.header_line() ? 18 : 10;
  for (const side& s : d.sides) {
    p.side_records.push_back(p.size);
    p.size += 202;
    p.file_records.emplace_back();
    if (s.counted() > 0) {
      for (std::size_t i = 0; i < s.files.size(); ++i) {
        p.file_records.back().push_back(p.size);
        p.size += 55;
      }
    }
    p.size += 34;
  }
  return p;
}

// ---- the case --------------------------------------------------------------

class case_writer {
 public:
  case_writer(std::string folder) : folder_(std::move(folder)) {}

  void file(const std::string& name, const bytes& data) { fixture::write_file(folder_ + "/files/" + name, data); }
  void file(const std::string& name, const std::string& data) { file(name, fixture::to_bytes(data)); }
  void folder(const std::string& name) { std::filesystem::create_directories(folder_ + "/files/" + name); }
  // A run of a program with these words and this standard input.
  void run(const std::string& program, const std::vector<std::string>& words, const std::string& input) {
    const std::string name = "input." + std::to_string(++inputs_);
    fixture::write_file(folder_ + "/" + name, fixture::to_bytes(input));
    std::string line = "run " + program + " " + name;
    for (const std::string& w : words) line += " " + w;
    step(line);
  }
  void step(const std::string& line) { steps_ += line + "\n"; }
  bool finish() { return fixture::write_file(folder_ + "/steps", fixture::to_bytes(steps_)); }

 private:
  std::string folder_;
  std::string steps_;
  int inputs_ = 0;
};

// The name as the programs take it: on the command line, or at the prompt
// in one of the forms a user types it.
void run_named(random_source& r, case_writer& c, const std::string& program, const std::string& name) {
  const int how = r.below(100);
  if (how < 45) {
    c.run(program, {"--no-pause", quote(name)}, "");
  } else if (how < 60) {
    c.run(program, {quote(name)}, "");
  } else if (how < 75) {
    c.run(program, {"--no-pause"}, name + "\n");
  } else {
    static const std::vector<std::string> forms = {"%\n", "  %  \n", "\"%\"\n", "\n\n%\r\n", "'%'\n", "\t%\t\n", "%"};
    std::string typed = r.pick(forms);
    typed.replace(typed.find('%'), 1, name);
    c.run(program, {}, typed);
  }
}

std::string image_name(random_source& r, const disk_image& d) {
  if (r.chance(85)) return d.qd && r.chance(50) ? "game.qd" : "game.fds";
  return r.pick(std::vector<std::string>{"my game.fds", "-odd.fds", "Game (J) [b].fds", "game.FDS", "g.bin"});
}

// Edits of the split folder before a merge, aimed at the places of the list
// and at the dump and rest files that the split wrote.
void edit_split(random_source& r, case_writer& c, const disk_image& d) {
  const list_places p = places_of(d);
  const int k = r.below(static_cast<int>(std::max<std::size_t>(d.sides.size(), 1)));
  const side* s = d.sides.empty() ? nullptr : &d.sides[static_cast<std::size_t>(k)];
  const int record = p.side_records.empty() ? 10 : p.side_records[static_cast<std::size_t>(k)];
  const std::vector<int> files = p.file_records.empty() ? std::vector<int>{} : p.file_records[static_cast<std::size_t>(k)];
  const int file_record = files.empty() ? record + 202 : r.pick(files);
  const int trailer = record + 202 + 55 * static_cast<int>(files.size());
  const std::string dump = quote(dump_name(s && !s->files.empty() ? r.pick(s->files).number : 0, k));
  const std::string next_dump = quote(dump_name(s && !s->files.empty() ? s->files.back().number + 1 : 1, k));
  const std::string rest = quote(rest_name(k));
  // Places in a side record and in a file record.
  static const std::vector<int> hex_digits = {7, 8, 26, 37, 46, 58, 73, 84, 94, 95, 97, 120, 125, 137, 151, 188, 198, 199};
  static const std::vector<int> file_hex_digits = {6, 7, 13, 14, 30, 31, 32, 33, 41, 52};
  static const std::vector<int> line_ends = {9, 15, 29, 38, 47, 61, 76, 86, 109, 126, 143, 189, 200};
  const auto poke = [&](int at, const std::string& data) {
    c.step("poke filelist.txt " + std::to_string(at) + " " + escaped(data));
  };
  const auto snip = [&](int at, int count) {
    c.step("snip filelist.txt " + std::to_string(at) + " " + std::to_string(count));
  };
  const auto put = [&](int at, const std::string& data) {
    c.step("put filelist.txt " + std::to_string(at) + " " + escaped(data));
  };
  const auto one = [&](int value) { return std::string(1, static_cast<char>(value)); };
  const int sides = static_cast<int>(d.sides.size());
  const unsigned count = static_cast<unsigned>(files.size());
  switch (r.below(24)) {
    case 0: c.step("grow " + dump + " " + std::to_string(r.between(1, 3000)) + " " + escaped(one(r.byte()))); break;
    case 1: c.step("grow " + dump + " " + std::to_string(r.pick(std::vector<int>{65535, 65536, 70000}))); break;
    case 2: c.step("shrink " + dump + " " + std::to_string(r.between(1, 200))); break;
    case 3: c.step("rm -f " + dump); break;
    case 4: c.step("grow " + rest + " " + std::to_string(r.between(1, 70000)) + " '\\001'"); break;
    case 5: c.step(r.chance(50) ? "rm -f " + rest : "shrink " + rest + " 1"); break;
    case 6:  // no hex digit
      poke(r.chance(50) ? record + r.pick(hex_digits) : file_record + r.pick(file_hex_digits),
           r.pick(std::vector<std::string>{"z", "G", "x", " ", "\r"}));
      break;
    case 7: poke(record + r.pick(hex_digits), r.pick(std::vector<std::string>{"A", "F", "c"})); break;
    case 8: snip(r.chance(70) ? record + r.pick(line_ends) : file_record + 53, 1); break;  // CR LF as LF
    case 9: c.step("lf_ends filelist.txt"); break;
    case 10: snip(r.chance(50) ? file_record + 52 : record + r.pick(line_ends) - 1, 1); break;  // a line a byte short
    case 11: poke(p.sides_count, one(r.pick(std::vector<int>{0, 1, sides - 1, sides + 1, 255, '0'}))); break;
    case 12:
      poke(record + 198, r.pick(std::vector<std::string>{"00", "01", "ff", hex(count + 1, "%02x"),
                                                         hex(count > 0 ? count - 1 : 0, "%02x")}));
      break;
    case 13: snip(file_record, 55); break;
    case 14: put(0, "\xef\xbb\xbf"); break;
    case 15:
      if (d.header_line()) r.chance(50) ? poke(10, "X") : snip(10, 8);
      break;
    case 16: r.chance(50) ? snip(record + 94, 3) : put(record + 94, "00 "); break;  // unknown 5 groups
    case 17: put(file_record, "[FILE]7e [ID]7e NEWFILE  [RAM]6000 [SIZE]0010 [TYPE]0\r\n"); break;
    case 18: c.step("shrink filelist.txt " + std::to_string(r.between(1, p.size))); break;
    case 19: poke(trailer + r.below(34), one(r.byte())); break;
    case 20: c.step("grow " + next_dump + " " + std::to_string(r.between(0, 50))); break;  // a hidden file more
    default:
      for (int i = r.between(1, 3); i > 0; --i) poke(r.below(p.size + 4), one(r.byte()));
  }
}

// An except.txt for the folder: entries that take files out of the split
// image and out of another one, and entries each misshapen in one way.
std::string except_list(random_source& r, const std::string& image, const disk_image& d, const disk_image& other) {
  std::string out = r.chance(5) ? "\xef\xbb\xbf" : "";
  const int entries = r.between(1, 3);
  for (int i = 0; i < entries; ++i) {
    const bool from_other = r.chance(50);
    const disk_image& source = from_other ? other : d;
    std::string name = from_other ? "other.fds" : image;
    const int k = r.below(static_cast<int>(std::max<std::size_t>(source.sides.size(), 1)));
    std::string dump = "00.dka";
    std::string file = "FILE0   ";
    if (!source.sides.empty() && !source.sides[static_cast<std::size_t>(k)].files.empty()) {
      const fixture::disk_file& f = r.pick(source.sides[static_cast<std::size_t>(k)].files);
      // The dump of a file that the split list holds, so the merge takes it.
      const side* target = d.sides.empty() ? nullptr : &d.sides[static_cast<std::size_t>(k % d.sides.size())];
      dump = target && !target->files.empty() ? dump_name(r.pick(target->files).number, k % static_cast<int>(d.sides.size()))
                                              : dump_name(f.number, k);
      file = f.name;
    }
    std::string field = dump + std::string(12 - dump.size(), ' ');
    std::string end = "\r\n";
    switch (r.below(36)) {  // most entries well formed
      case 0: name = "nothere.fds"; break;
      case 1: file = "NOSUCH  "; break;
      case 2: field = dump + std::string(11 - dump.size(), ' '); break;
      case 3: field = hex(r.byte(), "%02x") + ".dka      "; break;
      case 4: field = "gamesa.fds  "; break;
      case 5: field[7] = '\t'; break;
      case 6: end = i == entries - 1 ? "" : end; break;
      case 7: end = "\n"; break;
      case 8: name = "a-name-longer-than-fifteen.fds"; break;
      case 9: field = "00.dk" + std::string(1, static_cast<char>(r.pick(std::vector<int>{'A', 'z', '{', 0x60}))) + "      "; break;
      case 10: field = "filelist.txt"; break;
      case 11: field = "other.fds   "; break;
      default: break;
    }
    out += name + "\r\n" + field + " " + file + end;
  }
  if (r.chance(5)) out += "\r\n";
  return out;
}

// Names for the new image that would replace a file the merge reads.
std::string replacing_output(random_source& r, const disk_image& d, const std::string& image) {
  std::vector<std::string> names = {"filelist.txt", "./filelist.txt", "\"$PWD/filelist.txt\"", "except.txt", "REST.dka",
                                    quote(image), "link.fds"};
  if (!d.sides.empty() && !d.sides[0].files.empty()) names.push_back(dump_name(d.sides[0].files[0].number, 0));
  return r.pick(names);
}

void split_and_merge(random_source& r, case_writer& c) {
  const disk_image d = random_disk(r);
  std::string image = image_name(r, d);
  const bool in_folder = r.chance(12);
  const std::string where = in_folder ? "sub/" : "";
  c.file(where + image, d.data);
  const int before = r.below(100);
  if (before < 3) c.folder(where + "filelist.txt");
  else if (before < 5) c.step("mkfifo " + quote(where + "00.dka"));
  else if (before < 7) c.step("ln -s " + quote(image) + " " + quote(where + "03.dka"));
  else if (before < 9) c.file(where + "REST.dkb", "an earlier split's rest");
  else if (before < 11) c.step("ln -s " + quote(image) + " " + quote(where + "filelist.txt"));
  if (in_folder && r.chance(50)) {
    // Split where the image lies, and merged there: the folder, or its
    // list, given to the merger.
    c.run("diskcarve", {"--no-pause", quote(where + image)}, "");
    if (r.chance(50)) c.run("diskweave", {"--no-pause", r.chance(50) ? "sub" : "sub/filelist.txt"}, "first.fds\n");
    c.step("cd sub");
  } else {
    if (in_folder) c.step("cd sub");
    if (image[0] == '-') {
      c.run("diskcarve", {"--no-pause", "--", quote(image)}, "");
    } else {
      run_named(r, c, "diskcarve", image);
    }
  }
  if (r.chance(10)) return;
  const int edits = r.chance(45) ? r.between(1, 3) : 0;
  for (int i = 0; i < edits; ++i) edit_split(r, c, d);
  const int out = r.below(100);
  std::string output = r.chance(30) ? "new.qd" : "new.fds";
  if (out < 5) output = replacing_output(r, d, image);
  if (r.chance(20) || output == quote(image)) {
    random_source other_random(r.next());
    disk_image other = random_disk(other_random);
    c.file(where + "other.fds", other.data);
    c.file(where + "except.txt", except_list(r, image, d, other));
  }
  if (out < 5) {
    if (output == "link.fds") c.step("ln -s filelist.txt link.fds");
    c.run("diskweave", {"--no-pause", output}, "");
    return;
  }
  if (out < 7) c.step("mkdir " + output);
  else if (out < 9) { c.step("grow " + output + " 10"); c.step("chmod 444 " + output); }
  else if (out < 11) c.step("grow " + output + ".diskweave-part 5");
  else if (out < 13) c.step("[ \"$(id -u)\" = 0 ] || chmod 000 " + (d.sides.empty() || d.sides[0].files.empty() ? std::string("00.dka") : dump_name(d.sides[0].files[0].number, 0)));
  if (out >= 13 && out < 16) {
    c.run("diskweave", {"--no-pause"}, "");  // input ends at the prompt
  } else {
    run_named(r, c, "diskweave", output);
  }
  // Merged again in the other form, or split again where it was merged.
  if (r.chance(15)) run_named(r, c, "diskweave", output == "new.qd" ? "again.fds" : "again.qd");
  if (r.chance(8)) {
    c.step("mkdir again && cp " + output + " again/");
    c.run("diskcarve", {"--no-pause", "again/" + output}, "");
  }
}

// A merge from a list and dump files written here, not by the splitter:
// the list as the splitter writes it, then edited.
void merge_written(random_source& r, case_writer& c) {
  disk_image d = random_disk(r);
  d.data.clear();
  d.data.push_back(d.header ? 'F' : 1);
  c.file("filelist.txt", fixture::expected_list(d.sides, d.header_line()));
  for (std::size_t k = 0; k < d.sides.size() && k < 60; ++k) {
    const side& s = d.sides[k];
    if (s.counted() > 0) {
      for (const fixture::disk_file& f : s.files) c.file(dump_name(f.number, static_cast<int>(k)), f.data);
    }
    const bytes rest = s.expected_rest();
    if (!rest.empty()) c.file(rest_name(static_cast<int>(k)), rest);
  }
  for (int i = r.chance(70) ? r.between(1, 3) : 0; i > 0; --i) edit_split(r, c, d);
  run_named(r, c, "diskweave", r.chance(30) ? "new.qd" : "new.fds");
}

// The programs' words: options, names, folders, paths that do not exist.
void arguments(random_source& r, case_writer& c) {
  disk_image d;
  d.sides = fixture::sample_sides();
  d.header = true;
  d.data = build(d);
  const bool image_there = r.chance(80);
  if (image_there) c.file("game.fds", d.data);
  if (r.chance(30)) c.file("-odd.fds", d.data);
  c.folder("sub");
  if (r.chance(40)) c.file("sub/game.fds", d.data);
  std::string dots;
  for (int i = r.pick(std::vector<int>{3, 60, 126, 130}); i > 0; --i) dots += "./";
  const std::vector<std::vector<std::string>> word_sets = {
      {}, {"--no-pause"}, {"--help"}, {"--version"}, {"--bogus"}, {"-x"}, {"-"}, {"--no-pause", "--help"},
      {"--help", "game.fds"}, {"--version", "x"}, {"game.fds", "new.fds"}, {"--", "-odd.fds"}, {"-odd.fds"},
      {"--no-pause", "sub"}, {"sub"}, {"sub/filelist.txt"}, {"--no-pause", "missing/x.fds"}, {"missing"},
      {"--no-pause", dots + "game.fds"}, {"--no-pause", "."}, {"--no-pause", "''"}, {"--no-pause", "--no-pause", "game.fds"},
      {"--no-pause", "game.fds"}, {"--no-pause", "sub/game.fds"}, {"--NO-PAUSE", "game.fds"}, {"--no-pause=1"}};
  static const std::vector<std::string> inputs = {
      "", "game.fds\n", "new.fds\n", "missing/x.fds\n", "sub\n", "   \n\n", "\"game.fds\n", "game.fds extra\n",
      "game\\ .fds\n", "'game.fds' \n", std::string(300, 'a') + ".fds\n", "--help\n", "sub/game.fds\n", "new.qd\n"};
  const int runs = r.between(1, 4);
  for (int i = 0; i < runs; ++i) {
    c.run(r.chance(50) ? "diskcarve" : "diskweave", r.pick(word_sets), r.pick(inputs));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: differential_cases SEED FIRST COUNT FOLDER\n");
    return 2;
  }
  const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const long first = std::strtol(argv[2], nullptr, 10);
  const long count = std::strtol(argv[3], nullptr, 10);
  for (long n = first; n < first + count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06ld", n);
    const std::string folder = std::string(argv[4]) + name;
    std::filesystem::create_directories(folder + "/files");
    random_source r(seed * 0x100000001b3ULL + static_cast<std::uint64_t>(n));
    case_writer c(folder);
    const int family = r.below(100);
    if (family < 65) {
      split_and_merge(r, c);
    } else if (family < 85) {
      merge_written(r, c);
    } else {
      arguments(r, c);
    }
    if (!c.finish()) {
      std::fprintf(stderr, "differential_cases: cannot write %s\n", folder.c_str());
      return 1;
    }
  }
  return 0;
}

// The examples of the README, the Windows reader's README and the manual
// pages are the programs' real output: each example of output in them is
// found, line by line, in the console of one run below, on a disk built
// here. An example that no run prints fails, so that a changed message or
// a new example gets its run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iostream>
#include <sstream>

#include "tests/e2e.h"
#include "tests/small_disk.h"

namespace {

using fixture::numbered_file;
using fixture::pattern;
using fixture::scratch_folder;
using fixture::side;
using fixture::with_files;

struct example {
  std::string document;
  int line = 0;  // of its first line in the document
  std::vector<std::string> lines;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string read_document(const std::string& name) {
  std::ifstream in(std::string(DOCS_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A README's examples: its blocks indented by four blanks after an empty
// line.
std::vector<example> readme_examples(const std::string& name) {
  std::vector<example> found;
  const auto lines = lines_of(read_document(name));
  bool after_empty = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool indented = lines[i].starts_with("    ");
    if (indented && (after_empty || (!found.empty() && found.back().line + static_cast<int>(found.back().lines.size()) ==
                                                           static_cast<int>(i) + 1))) {
      if (after_empty) found.push_back({name, static_cast<int>(i) + 1, {}});
      found.back().lines.push_back(lines[i].substr(4));
      after_empty = false;
      continue;
    }
    after_empty = lines[i].empty();
  }
  return found;
}

// A manual page's examples: its .nf blocks, with roff's escapes read.
std::vector<example> manual_examples(const std::string& name) {
  std::vector<example> found;
  const auto lines = lines_of(read_document(name));
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == ".nf") {
      inside = true;
      found.push_back({name, static_cast<int>(i) + 2, {}});
    } else if (lines[i] == ".fi") {
      inside = false;
    } else if (inside) {
      std::string line = lines[i];
      for (const auto& [escape, character] : std::vector<std::pair<std::string, std::string>>{
               {"\\-", "-"}, {"\\(aq", "'"}, {"\\(ti", "~"}, {"\\&", ""}, {"\\e", "\\"}}) {
        for (auto at = line.find(escape); at != std::string::npos; at = line.find(escape, at + character.size())) {
          line.replace(at, escape.size(), character);
        }
      }
      found.back().lines.push_back(line);
    }
  }
  return found;
}

// The lines that the user types, or that a file holds: commands, and the
// contents of except.txt shown as an example of it. Only the lines after
// them are the programs' output.
bool is_typed(const std::string& line) {
  // A comment that goes on from a command's line.
  if (const auto first = line.find_first_not_of(' '); first != std::string::npos && line[first] == '#') return true;
  for (const char* command : {"cd ", "diskcarve", "diskweave", "echo ", "make", "apt-get ", "printf ", "$EDITOR",
                              "tools/", "sh tools/", "other.fds", "0A.dkb"}) {
    if (line.starts_with(command)) return true;
  }
  return false;
}

std::string without_trailing_blanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Whether `wanted` stands in `console` as whole lines, one after the
// other; a line "..." stands for any lines.
bool shows(const std::vector<std::string>& console, const std::vector<std::string>& wanted) {
  for (std::size_t start = 0; start < console.size(); ++start) {
    std::size_t at = start;
    bool all = true;
    for (std::size_t w = 0; w < wanted.size() && all; ++w) {
      if (wanted[w] == "...") {
        if (w + 1 == wanted.size()) break;
        const std::string next = without_trailing_blanks(wanted[w + 1]);
        while (at < console.size() && without_trailing_blanks(console[at]) != next) ++at;
        continue;
      }
      all = at < console.size() && without_trailing_blanks(console[at]) == without_trailing_blanks(wanted[w]);
      ++at;
    }
    if (all) return true;
  }
  return false;
}

// Each run's name and the lines of its console.
using consoles_of_runs = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Runs of the Linux programs, each in a folder of its own, without pauses
// unless asked.
class runs {
 public:
  void add(const std::string& name, const std::string& console) { consoles_.emplace_back(name, lines_of(console)); }
  const consoles_of_runs& consoles() const { return consoles_; }

 private:
  consoles_of_runs consoles_;
};

// The folder of this test, made once; each run has a folder in it.
std::string scratch_root;

scratch_folder run_folder(const std::string& name) { return scratch_folder(scratch_root, name); }

std::string carve_command() { return fixture::program("diskcarve") + " --no-pause"; }
std::string weave_command() { return fixture::program("diskweave") + " --no-pause"; }

// The folder of the image split, for a merge.
scratch_folder split_folder(const std::string& name, const std::vector<side>& sides, bool header = true) {
  auto folder = run_folder(name);
  folder.write("game.fds", fixture::image(sides, header));
  EXPECT_EQ(folder.run(carve_command(), "game.fds\n").status, 0) << name;
  return folder;
}

std::string split(const std::string& name, const bytes& image, const std::string& input = "game.fds\n") {
  auto folder = run_folder(name);
  folder.write("game.fds", image);
  return folder.run(carve_command(), input).console;
}

std::string merge(const scratch_folder& folder, const std::string& input = "new.fds\n") {
  return folder.run(weave_command(), input).console;
}

// The list with `from` (that stands once in it) replaced by `to`.
void edit_list(const scratch_folder& folder, const std::string& from, const std::string& to) {
  std::string list = fixture::to_string(folder.files().at("filelist.txt"));
  const auto at = list.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  folder.write("filelist.txt", list.replace(at, from.size(), to));
}

// The list with the line end of line `line` (from 1) made a lone LF.
void lf_at_line(const scratch_folder& folder, int line) {
  bytes list = folder.files().at("filelist.txt");
  int seen = 0;
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    if (list[i] == '\r' && list[i + 1] == '\n' && ++seen == line) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  folder.write("filelist.txt", list);
}

// The disk of the edit cycle: banks loaded high, and a level on side b.
std::vector<side> edit_cycle_sides() {
  side a;
  a.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},  {0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(0x2000, 2)},
      {0x02, 0x02, "CHR     ", 0x0000, 1, pattern(0x2000, 3)}, {0x03, 0x03, "BANK1   ", 0xc000, 0, pattern(0x1000, 4)},
      {0x05, 0x05, "BANK2   ", 0xd000, 0, pattern(0x800, 5)},
  };
  side b;
  b.side_number = 1;
  b.files = {{0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)}, {0x0a, 0x0a, "LEVEL1  ", 0x6000, 0, pattern(1024, 6)}};
  return {a, b};
}

// Sides of one small file each.
std::vector<side> sides_with_a_file(int count) {
  std::vector<side> sides;
  for (int i = 0; i < count; ++i) sides.push_back(with_files({numbered_file(0, 10)}));
  return sides;
}

// As a user other than root, who may read and write any file, where the
// tests run as root.
std::string as_a_user(const std::string& command) {
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " + command : command;
}

runs splitter_runs() {
  runs r;
  const std::vector<side> sample = fixture::sample_sides();
  r.add("a split", split("split", fixture::image(sample, true)));
  {
    auto folder = run_folder("given");
    folder.write("game.fds", fixture::image(sample, true));
    r.add("a split given its image", folder.run(carve_command() + " game.fds", "").console);
    r.add("a split with its pauses", folder.run(fixture::program("diskcarve") + " game.fds", "").console);
  }
  {
    // A name at the prompt that no reading finds, in the home of /home/me.
    auto folder = run_folder("not found");
    r.add("a name not found", folder.run("HOME=/home/me " + carve_command(), "~/roms/Zelda no Densetsu (Japan).fds\n").console);
  }
  {
    auto folder = run_folder("check");
    folder.write("game.fds", fixture::image(sample, true));
    r.add("a check", folder.run(fixture::program("diskcarve") + " --check game.fds", "").console);
    // The licence screen moved off the licence data's place.
    std::vector<side> moved = sample;
    moved[0].files[0].ram = 0x2900;
    folder.write("moved.fds", fixture::image(moved, true));
    r.add("a check of a disk that does not boot",
          folder.run(fixture::program("diskcarve") + " --check moved.fds", "").console);
    folder.write("notes.txt", std::string("Notes on the translation.\nDone: 03.dka\n"));
    r.add("a check of a text", folder.run(fixture::program("diskcarve") + " --check notes.txt", "").console);
  }
  {
    // A file past the disk system's RAM, a count above the files.
    side a = with_files({numbered_file(0, 10), numbered_file(1, 10), numbered_file(2, 10), numbered_file(3, 0x200)});
    a.side_number = 1;
    a.files[3].ram = 0xdf00;
    side b = fixture::count_above_files_side();
    b.side_number = 1;
    auto folder = run_folder("check_warns");
    folder.write("game.fds", fixture::image({a, b}, true));
    r.add("a check that warns", folder.run(fixture::program("diskcarve") + " --check game.fds", "").console);
  }
  r.add("a count above the files", split("count", fixture::image({fixture::count_above_files_side()}, true)));
  {
    // After the files, a header block's code whose file would run into
    // side b.
    side a = with_files({{0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(224, 1)}, numbered_file(1, 3)});
    a.rest = {0x03, 0x11, 0x22, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00, 0x70, 0xff, 0xff, 0x00, 0x09};
    r.add("a header block's code whose file would run past its side",
          split("past_side", fixture::image({a, with_files({numbered_file(0, 7)})}, true)));
  }
  r.add("a type of two digits",
        split("type", fixture::image({with_files({numbered_file(0, 10), numbered_file(1, 4),
                                                  numbered_file(2, 20, 0x12)})},
                                     true)));
  r.add("two files of one number",
        split("twins", fixture::image({with_files({numbered_file(5, 10), numbered_file(1, 4), numbered_file(5, 20)})},
                                      false)));
  {
    std::vector<side> sides(160);
    sides[0] = with_files({numbered_file(0, 3)});
    sides[159] = with_files({numbered_file(5, 3)});
    r.add("side 160", split("side160", fixture::image(sides, false)));
  }
  {
    auto folder = run_folder("guard");
    folder.write("filelist.txt", fixture::image(sample, true));
    std::filesystem::create_symlink("filelist.txt", folder.path() + "/game.fds");
    r.add("an image that is the list", folder.run(carve_command(), "game.fds\n").console);
  }
  {
    const bytes whole = fixture::image({with_files({numbered_file(0, 2000), numbered_file(1, 30)})}, false);
    r.add("an image cut short", split("cut", bytes(whole.begin(), whole.begin() + 1000)));
  }
  {
    side s = fixture::count_above_files_side();
    s.rest = {0x12, 0x50, 0x52, 0x4f, 0x54, 0x45, 0x43, 0x54, 0x45, 0x44, 0x21};
    r.add("a rest", split("rest", fixture::image({s}, true)));
  }
  {
    bytes image = fixture::qd_image({side{}});
    image[60] = image[61] = 0;
    r.add("a null CRC", split("crc", image));
  }
  {
    std::string kana;
    for (int i = 0; i < 100; ++i) kana += "\xE3\x81\x82";
    r.add("a name too long", split("long", bytes{}, kana + ".fds\n"));
  }
  return r;
}

using fixture::small_disk;

// A split whose fourth side's dump file finds the disk full; nothing where
// no tmpfs can be mounted, and `why` says why.
std::optional<std::string> split_onto_a_full_disk(std::string& why) {
  std::vector<side> sides = sides_with_a_file(3);
  sides.push_back(with_files({numbered_file(0x0c, 60000)}));
  const auto images = run_folder("full disk image");
  images.write("game.fds", fixture::image(sides, true));
  const std::string at = scratch_root + "/full disk";
  small_disk disk(at);
  if (!disk.mounted()) {
    why = "no tmpfs can be mounted here (" + disk.why() + ")";
    return std::nullopt;
  }
  if (!disk.leave_room(16384)) {
    why = "the tmpfs cannot be made smaller";
    return std::nullopt;
  }
  // Typed at the prompt, the image's path: the split writes in the folder
  // it is started in.
  images.write("input", images.path() + "/game.fds\n");
  const std::string command = "cd '" + at + "' && " + carve_command() + " < '" + images.path() + "/input' > '" +
                              images.path() + "/output' 2>&1";
  if (std::system(command.c_str()) == -1) {
    why = "no shell runs the split";
    return std::nullopt;
  }
  return fixture::to_string(images.files().at("output"));
}

runs merger_runs() {
  runs r;
  const std::vector<side> sample = fixture::sample_sides();
  {
    const auto folder = split_folder("merge", sample);
    r.add("a merge", merge(folder));
    r.add("a merge given its output", folder.run(weave_command() + " new.fds", "").console);
    r.add("a merge to quorl.tmp", merge(folder, ""));
    r.add("a merge to the list", merge(folder, "./filelist.txt\n"));
  }
  {
    std::vector<side> sides{with_files({numbered_file(1, 4096), numbered_file(2, 8192), numbered_file(3, 16384),
                                        numbered_file(4, 16384), numbered_file(5, 20249)}),
                            with_files({numbered_file(1, 100)})};
    const auto folder = split_folder("full", sides);
    folder.write("01.dka", pattern(62786, 7));
    r.add("a grown file that fills its side", merge(folder));
  }
  {
    const auto folder = split_folder("edit", edit_cycle_sides());
    folder.write("03.dka", pattern(4200, 7));
    folder.write("0A.dkb", pattern(980, 8));
    folder.write("05.dka", pattern(0x1100, 9));
    r.add("the edit cycle", merge(folder));
  }
  {
    // A translator's cycle: a bank grown by its new text, the level's text
    // changed in place, the licence screen translated; merged with --from.
    std::vector<side> game = edit_cycle_sides();
    game[0].boot_file = 0x01;
    auto folder = run_folder("from");
    folder.write("game.fds", fixture::image(game, true));
    folder.run(carve_command() + " game.fds", "");
    const auto text_over = [](bytes data, std::size_t at, const std::string& text) {
      std::copy(text.begin(), text.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
      return data;
    };
    bytes bank = game[0].files[3].data;
    bank.insert(bank.end(), fixture::edit_cycle_text.begin(), fixture::edit_cycle_text.end());
    folder.write("03.dka", bank);
    folder.write("0A.dkb", text_over(game[1].files[1].data, 0x200, "THE CASTLE IS FAR AWAY"));
    folder.write("00.dka", text_over(game[0].files[0].data, 0x40, "LICENCE"));
    r.add("the edit cycle against the original", folder.run(weave_command() + " --from game.fds game-en.fds", "").console);
  }
  {
    side a;
    a.files = {{0x03, 0x03, "BANK1   ", 0xc000, 0, pattern(0x1000, 4)}};
    const auto folder = split_folder("ffff", {a});
    folder.write("03.dka", pattern(21825, 7));
    r.add("a file past ffff", merge(folder));
  }
  {
    const auto folder = split_folder("lines", sample);
    const bytes list = folder.files().at("filelist.txt");
    std::string all_lf = fixture::to_string(list);
    for (auto at = all_lf.find("\r\n"); at != std::string::npos; at = all_lf.find("\r\n", at)) all_lf.erase(at, 1);
    folder.write("filelist.txt", all_lf);
    r.add("a list of LF line ends", merge(folder));
    folder.write("filelist.txt", list);
    lf_at_line(folder, 37);
    r.add("a line end changed", merge(folder));
    folder.write("filelist.txt", list);
    edit_list(folder, "ZLD \r\n[VERSION]", "ZLD\r\n[VERSION]");
    r.add("a blank trimmed", merge(folder));
    folder.write("filelist.txt", list);
    edit_list(folder, "[????]ff ff ff ff ff \r\n", "[????]ff ff ff ff \r\n");
    r.add("a group removed", merge(folder));
    folder.write("filelist.txt", list);
    const std::string text = fixture::to_string(list);
    const auto last_tally = text.rfind("[DISK SPACE USED]");
    std::string edited = text;
    edited.replace(last_tally, 6, "[DISC ");
    folder.write("filelist.txt", edited);
    r.add("no trailer", merge(folder));
    folder.write("filelist.txt", list);
    edit_list(folder, "MAIN     [RAM]6000", "MAIN     [RAM]zzzz");
    r.add("a bad digit", merge(folder));
    folder.write("filelist.txt", list);
    edit_list(folder, std::string("[SIDES]\x02"), std::string("[SIDES]\0", 8));
    r.add("an unfinished list", merge(folder));
    folder.write("filelist.txt", list);
    const bytes hidden = folder.files().at("04.dka");
    std::filesystem::remove(folder.path() + "/04.dka");
    r.add("a hidden file's dump file removed", merge(folder));
    folder.write("04.dka", hidden);
    edit_list(folder, std::string("[SIDES]\x02"), std::string("[SIDES]\x01"));
    r.add("a side count lowered", merge(folder));
    folder.write("filelist.txt", list);
  }
  {
    const auto folder = split_folder("unreadable", edit_cycle_sides());
    ::chmod(folder.path().c_str(), 0777);
    ::chmod((folder.path() + "/02.dka").c_str(), 0);
    r.add("an unreadable dump file", folder.run(as_a_user(weave_command()), "new.fds\n").console);
    ::chmod((folder.path() + "/02.dka").c_str(), 0644);
    ::chmod(folder.path().c_str(), 0555);
    r.add("a folder that takes no file", folder.run(as_a_user(weave_command()), "new.fds\n").console);
    ::chmod(folder.path().c_str(), 0755);
  }
  {
    // A drop folder, that a user may write and enter and not read: the
    // image goes in place, and the folder cannot be flushed. The folder's
    // owner is the user where the tests do not run as root.
    const auto folder = split_folder("drop", edit_cycle_sides());
    ::chmod(folder.path().c_str(), ::geteuid() == 0 ? 0733 : 0333);
    r.add("a drop folder", folder.run(as_a_user(weave_command()), "new.fds\n").console);
    ::chmod(folder.path().c_str(), 0755);
    // Another run that holds the folder for a moment, as flock(1) holds it.
    if (std::system("flock -V > /dev/null 2>&1") == 0) {
      r.add("a merge that waits for the folder",
            folder.run("(flock . sh -c ': > .held; sleep 0.3' &) && while [ ! -e .held ]; do sleep 0.01; done && "
                       "rm .held && " + weave_command(),
                       "new.fds\n")
                .console);
    }
    // Another program that takes the new file away before its rename, as
    // the system tells the rename that finds it gone.
    if (std::system("strace -V > /dev/null 2>&1") == 0) {
      r.add("a new file gone before its rename",
            folder.run("strace -o /dev/null -f -e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:"
                       "error=ENOENT " + weave_command(),
                       "new.fds\n")
                .console);
    }
  }
  {
    r.add("three sides", merge(split_folder("three", sides_with_a_file(3))));
    r.add("six sides", merge(split_folder("six", sides_with_a_file(6))));
    r.add("an empty side", merge(split_folder("empty", {with_files({numbered_file(0, 10)}), side{}})));
    std::vector<fixture::disk_file> files;
    for (int i = 0; i < 130; ++i) files.push_back(numbered_file(static_cast<std::uint8_t>(i), 10));
    r.add("130 files", merge(split_folder("many", {with_files(files)})));
    // FDSKey adds 3415 bytes to a side and 124 to each of its blocks.
    r.add("a side too long for FDSKey",
          merge(split_folder("gaps", {with_files({numbered_file(0, 67251 - 3415 - 4 * 124 - 58 - 17)})})));
    side counted_two = with_files({numbered_file(0, 66500 - 3415 - 4 * 124 - 58 - 17)});
    counted_two.file_count = 2;
    r.add("a side counting a file it lacks", merge(split_folder("counted", {counted_two})));
    r.add("a side full to its last byte", merge(split_folder("mesen", {with_files({numbered_file(0, 65500 - 58 - 17)})})));
  }
  {
    auto folder = split_folder("except", edit_cycle_sides());
    folder.write("src.fds", fixture::image(edit_cycle_sides(), true));
    const auto with_list = [&](const std::string& list) {
      folder.write("except.txt", list);
      return merge(folder);
    };
    r.add("except.txt of LF line ends", with_list("other.fds\n0A.dkb       TITLE   \n"));
    r.add("a dump field too narrow", with_list("other.fds\r\n0A.dkb      TITLE   \r\n"));
    r.add("a tab", with_list("other.fds\r\n0A.dkb\t      TITLE   \r\n"));
    r.add("no dump file", with_list("src.fds\r\ngamesa.fds   KYODAKU-\r\n"));
    side padded;
    padded.files = {{0x00, 0x00, std::string("CG\0\0\0\0\0\0", 8), 0x0000, 1, pattern(0x100, 3)}};
    folder.write("other.fds", fixture::image({padded}, true));
    r.add("a name padded otherwise", with_list("other.fds\r\n00.dka       CG      \r\n"));
  }
  {
    const auto folder = split_folder("restfull", {with_files({numbered_file(0, 10)})}, false);
    folder.write("REST.dka", bytes(65500 - 85 + 1, 0x5a));
    r.add("a rest too long", merge(folder));
  }
  {
    std::vector<fixture::disk_file> files;
    for (std::uint8_t i = 0x10; i < 0x19; ++i) files.push_back(numbered_file(i, 6000));
    files.push_back(numbered_file(5, 11270));
    r.add("a QD side too full", merge(split_folder("qdfull", {with_files(files)}, false), "new.qd\n"));
  }
  return r;
}

// What only the Windows programs print, which the Linux ones cannot show.
bool windows_only(const example& e) {
  for (const auto& line : e.lines) {
    for (const char* windows : {"on Windows", "FileList.TXT", "open in another program"}) {
      if (line.find(windows) != std::string::npos) return true;
    }
  }
  return false;
}

// Every example of output in the READMEs and the manual pages, the typed
// lines before it left out; those that only the Windows programs print
// are not.
std::vector<example> all_examples() {
  std::vector<example> examples;
  for (const char* readme : {"README.md", "README-windows.txt"}) {
    const auto found = readme_examples(readme);
    examples.insert(examples.end(), found.begin(), found.end());
  }
  for (const char* page : {"man/diskcarve.1", "man/diskweave.1"}) {
    const auto found = manual_examples(page);
    examples.insert(examples.end(), found.begin(), found.end());
  }
  std::vector<example> shown;
  for (example& e : examples) {
    while (!e.lines.empty() && is_typed(e.lines.front())) e.lines.erase(e.lines.begin());
    if (!e.lines.empty() && !windows_only(e)) shown.push_back(std::move(e));
  }
  return shown;
}

// Only a disk that fills for real prints what a full disk gives.
bool of_a_full_disk(const example& e) {
  return std::find(e.lines.begin(), e.lines.end(), " Not enough disk space?") != e.lines.end();
}

// Each example is what one of the consoles shows; the number checked.
int expect_each_printed(const std::vector<example>& examples, const consoles_of_runs& consoles) {
  // SHOW_RUNS=1 prints every run's console, to take an example from.
  if (std::getenv("SHOW_RUNS")) {
    for (const auto& c : consoles) {
      std::cout << "== " << c.first << "\n";
      for (const auto& l : c.second) std::cout << l << "\n";
    }
  }
  int checked = 0;
  for (const example& e : examples) {
    ++checked;
    const bool printed =
        std::any_of(consoles.begin(), consoles.end(), [&](const auto& c) { return shows(c.second, e.lines); });
    std::string text;
    for (const auto& line : e.lines) text += "    " + line + "\n";
    EXPECT_TRUE(printed) << e.document << ":" << e.line << ": no run prints\n" << text;
  }
  return checked;
}

TEST(DocumentationExamples, EachExampleOfOutputIsWhatARunPrints) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the examples are runs of the Linux programs";
  std::vector<example> examples = all_examples();
  ASSERT_GT(examples.size(), 50u);
  std::erase_if(examples, of_a_full_disk);
  const auto root = fixture::test_folder();
  scratch_root = root.path();
  auto consoles = splitter_runs().consoles();
  const runs merges = merger_runs();
  consoles.insert(consoles.end(), merges.consoles().begin(), merges.consoles().end());
  EXPECT_GT(expect_each_printed(examples, consoles), 40);
}

TEST(DocumentationExamples, EachExampleOfAFullDiskIsWhatASplitOntoOnePrints) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the examples are runs of the Linux programs";
  std::vector<example> examples = all_examples();
  std::erase_if(examples, [](const example& e) { return !of_a_full_disk(e); });
  ASSERT_FALSE(examples.empty());
  const auto root = fixture::test_folder();
  scratch_root = root.path();
  std::string why;
  const auto full_disk = split_onto_a_full_disk(why);
  if (!full_disk) GTEST_SKIP() << why;
  EXPECT_EQ(expect_each_printed(examples, {{"a split onto a full disk", lines_of(*full_disk)}}),
            static_cast<int>(examples.size()));
}

}  // namespace

namespace {

// The licence is one text: LICENSE's, below its title, as the README's
// last section ends.
TEST(Documentation, TheReadmeEndsWithTheLicensesText) {
  const std::string license = read_document("LICENSE");
  ASSERT_TRUE(license.starts_with("MIT License\n\n"));
  const std::string readme = read_document("README.md");
  const auto last_section = readme.rfind("\n## ");
  ASSERT_NE(last_section, std::string::npos);
  EXPECT_TRUE(readme.substr(last_section).starts_with("\n## License\n"));
  const std::string text = license.substr(std::string("MIT License\n\n").size());
  EXPECT_TRUE(readme.ends_with("\n" + text)) << "the README's last section ends otherwise than LICENSE";
}

}  // namespace

/*
 * Runs the exceptions pre-pass, and later the whole merge, against files and a console held in
 * memory. Helpers build the text of except.txt and disk images with known contents. A test puts
 * both into a prepass_run, may still change its files, and then calls go(), which carries the list
 * out once. What counts afterwards is the console's text, often compared whole, and the bytes of
 * the dump files, including those a refused entry must leave as they were. The last tests call
 * weave::run instead, to pin the order of pre-pass, banner and merge.
 */
#include "diskweave/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "diskweave/weave.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_files.h"
#include "tests/memory_console.h"

namespace {

using fixture::side;

using fixture::pause_text;
const std::string& banner = fixture::weave_banner;

// One entry: the source line, then the dump-file name padded to 12 columns,
// a separator and the 8-byte file name.
std::string entry(const std::string& source, const std::string& dump, const std::string& name,
                  const std::string& line_end = "\r\n") {
  // The resize pads a short name with blanks but also cuts a longer one at 12, so a case that
  // needs a field too wide or too narrow has to spell its line out by hand. A name of just 12
  // characters, such as filelist.txt, gets no padding and is parted from the file name by the
  // separator alone.
  std::string field = dump;
  field.resize(12, ' ');
  return source + "\r\n" + field + " " + name + line_end;
}

// The name goes in as given, so the caller pads it to 8 bytes. The pattern's second argument mixes
// number and size: MAIN gets 0 * 5 + 100 = 100 on side a and 70 on side b, so taking the file from
// the wrong side shows in its bytes as well as in its length.
fixture::disk_file file(std::uint8_t number, const std::string& name, std::size_t size) {
  fixture::disk_file f = fixture::numbered_file(number, size);
  f.name = name;
  f.data = fixture::pattern(size, static_cast<std::uint8_t>(number * 5 + size));  // differs between sides
  return f;
}

// Two sides: MAIN and TITLE on side a, MAIN (another one), EMPTY and the
// hidden SECRET on side b.
std::vector<side> source_sides() {
  // MAIN stands on both sides on purpose: only the side letter of the dump field can tell the two
  // apart. The hidden count of 1 covers the last file of side b.
  side a;
  a.files = {file(0, "MAIN    ", 100), file(1, "TITLE   ", 40)};
  side b;
  b.files = {file(0, "MAIN    ", 70), file(1, "EMPTY   ", 0), file(2, "SECRET  ", 9)};
  b.hidden = 1;
  return {a, b};
}

// The constructor only lays out the files; nothing is carried out before go(). Between the two a
// test can add images, old dump files or write failures. The console gets no input, as the
// pre-pass asks for none.
struct prepass_run {
  files::memory_file_system fs;
  console::memory_console con;
  bool ok = false;

  // With qd set, image_header has no effect: the QD image is built without asking for it.
  explicit prepass_run(const std::string& list, bool image_header = true, bool qd = false) {
    fs.contents["src.fds"] = qd ? fixture::qd_image(source_sides()) : fixture::image(source_sides(), image_header);
    fs.contents["except.txt"] = fixture::to_bytes(list);
  }
  prepass_run& go() {
    // The stop is printed where the merge prints it, after the entries' lines.
    const auto why = weave::carry_out_exceptions(fs, con);
    // The pre-pass prints the lines of its entries itself but hands back the message that stopped
    // it. Without this print the expected outputs would lack their last lines.
    if (why) con.print(why->message);
    // An empty result means that no entry failed, which also holds where there is no list at all.
    ok = !why;
    return *this;
  }
  // Throws when there is no such file, so a dump file that was expected but not written fails its
  // test here. The reference points into fs and lives no longer than this run.
  const bytes& file(const std::string& name) const { return fs.contents.at(name); }
};

// The expected bytes, by place and not by file number: (1, 2) is SECRET, the third file of side b.
// The sides are built once and kept, so the reference stays good, and they match the images
// because source_sides() gives the same bytes on each call. The indexes are not checked.
const bytes& data_of(int side_index, int index) {
  static const std::vector<side> sides = source_sides();
  return sides[static_cast<std::size_t>(side_index)].files[static_cast<std::size_t>(index)].data;
}

TEST(Exceptions, TakesTheNamedFileFromTheEntrysSide) {
  const struct {
    const char* name;
    std::string list;
    std::string dump;
    int side;
    int index;
  } cases[] = {
      {"side a", entry("src.fds", "00.dka", "MAIN    "), "00.dka", 0, 0},
      {"side b, same name", entry("src.fds", "00.dkb", "MAIN    "), "00.dkb", 1, 0},
      {"second file", entry("src.fds", "01.dka", "TITLE   "), "01.dka", 0, 1},
      {"size zero", entry("src.fds", "01.dkb", "EMPTY   "), "01.dkb", 1, 1},
      {"hidden file", entry("src.fds", "02.dkb", "SECRET  "), "02.dkb", 1, 2},
      {"no line end at the end", entry("src.fds", "02.dkb", "SECRET  ", ""), "02.dkb", 1, 2},
      // Notepad's UTF-8 begins with one.
      {"byte order mark", "\xEF\xBB\xBF" + entry("src.fds", "02.dkb", "SECRET  "), "02.dkb", 1, 2},
      {"trailing empty line", entry("src.fds", "02.dkb", "SECRET  ") + "\r\n", "02.dkb", 1, 2},
      {"any file number", entry("src.fds", "F9.dkb", "SECRET  "), "F9.dkb", 1, 2},
  };
  // A QD source image: its sides of 65536 bytes, each block followed by
  // its CRC.
  for (const char* form : {"with header", "without header", "QD"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + form);
      // The form is compared as a std::string, by its characters; comparing the two char pointers
      // would compare addresses.
      prepass_run run(c.list, form == std::string("with header"), form == std::string("QD"));
      // An older dump file has to be replaced whole. For EMPTY this matters most: the result must
      // be 0 bytes long, not the 8 old ones.
      run.fs.contents[c.dump] = fixture::to_bytes("old data");
      run.go();
      EXPECT_TRUE(run.ok);
      // Character 5 of the dump name is its side letter: 00.dka gives Side:a. Comparing the whole
      // output also shows that a trailing empty line neither starts another entry nor brings an
      // error.
      EXPECT_EQ(run.con.output, "Exceptions list found!\n[" + c.dump + "]\nSide:" + c.dump[5] + "\n");
      EXPECT_EQ(run.file(c.dump), data_of(c.side, c.index));
    }
  }
}

// The first two entries write the same dump file, so the order shows in the result: TITLE's 40
// bytes go in first and MAIN's 100 must replace them.
TEST(Exceptions, CarriesOutEntriesInOrder) {
  prepass_run run(entry("src.fds", "00.dka", "TITLE   ") + entry("src.fds", "00.dka", "MAIN    ") +
                  entry("src.fds", "01.dkb", "EMPTY   "));
  run.go();
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.con.output, "Exceptions list found!\n[00.dka]\nSide:a\n[00.dka]\nSide:a\n[01.dkb]\nSide:b\n");
  EXPECT_EQ(run.file("00.dka"), data_of(0, 0));
  EXPECT_TRUE(run.file("01.dkb").empty());
}

// The sizes 10 and 20 tell the twins apart; the search has to end at the first match.
TEST(Exceptions, TakesTheFirstOfTwoFilesOfOneName) {
  side s;
  s.files = {file(0, "TWIN    ", 10), file(1, "TWIN    ", 20)};
  prepass_run run(entry("twins.fds", "05.dka", "TWIN    "));
  run.fs.contents["twins.fds"] = fixture::image({s}, false);
  run.go();
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.file("05.dka"), s.files[0].data);
}

TEST(Exceptions, LooksForTheNameOnItsSideOnly) {
  // Side a's one file says it runs 17 bytes past the side's end: the next
  // file header it points to is side b's first.
  side a = fixture::with_files({file(0, "FIRST   ", 65500 - 17)});
  // A file's data starts 58 + 17 = 75 bytes into a side. Side a's 65483 bytes from there end at
  // 65558, which is 58 bytes into side b and just where its first file header stands. A walk that
  // did not stop at the side's end would find ONLY.B there and take it for a file of side a.
  side b = fixture::with_files({file(0, "ONLY.B  ", 30)});
  prepass_run run(entry("two.fds", "00.dka", "ONLY.B  "));
  run.fs.contents["two.fds"] = fixture::image({a, b}, false);
  run.fs.contents["00.dka"] = fixture::to_bytes("old data");
  run.go();
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.con.output, "Exceptions list found!\n[00.dka]\nSide:a\nERROR! File ONLY.B   is not on Side a of two.fds.\n");
  // The name is looked up before the dump file is opened for writing, so a failed search costs no
  // old data.
  EXPECT_EQ(run.file("00.dka"), fixture::to_bytes("old data"));
}

// A name that the side holds padded another way is named, and the bytes
// that a terminal cannot show are shown as escapes.
TEST(Exceptions, NameNotOnTheSideShowsItsBytesAndTheNamesPaddedOtherwise) {
  // Names with NULs are built with their length of 8, since a plain literal would end at its first
  // NUL. Files 0 and 3 share one name, and the expected text lists it once. CGX differs in more
  // than its padding and must not be listed.
  side a;
  a.files = {file(0, std::string("CG\0\0\0\0\0\0", 8), 10), file(1, "CG      ", 10),
             file(2, std::string("CG \0\0\0\0\0", 8), 10), file(3, std::string("CG\0\0\0\0\0\0", 8), 10),
             file(4, std::string("A\x01\x7f\xe9\\B  ", 8), 10), file(5, "CGX     ", 10),
             file(6, std::string("\0\0\0\0\0\0\0\0", 8), 10)};
  // Makes the last file, named with NULs alone, the hidden one. The case of padding alone expects
  // it to be listed, so the hints cover hidden files too.
  a.hidden = 1;
  const struct {
    const char* name;
    std::string wanted;
    // What follows the entry's own two lines: the error, then one line for each differently padded
    // name, in the side's order. A NUL shows as \0, other bytes out of the printable range as \x
    // and two digits, and a backslash doubled, so that no escape can be mistaken for bytes of the
    // name.
    std::string lines;
  } cases[] = {
      {"blanks where the side holds NULs and more", std::string("CG\0 \0 \0 ", 8),
       "ERROR! File CG\\0 \\0 \\0  is not on Side a of pad.fds.\n"
       " Side a holds CG\\0\\0\\0\\0\\0\\0, the same name padded with NUL bytes.\n"
       " Side a holds CG      , the same name padded with blanks.\n"
       " Side a holds CG \\0\\0\\0\\0\\0, the same name padded with NUL bytes and blanks.\n"},
      {"control bytes and a backslash", std::string("A\x01\x7f\xe9\\B\0\0", 8),
       "ERROR! File A\\x01\\x7f\\xe9\\\\B\\0\\0 is not on Side a of pad.fds.\n"
       " Side a holds A\\x01\\x7f\\xe9\\\\B  , the same name padded with blanks.\n"},
      {"no name differs only in its padding", "CGY     ", "ERROR! File CGY      is not on Side a of pad.fds.\n"},
      {"padding alone", "        ",
       "ERROR! File          is not on Side a of pad.fds.\n"
       " Side a holds \\0\\0\\0\\0\\0\\0\\0\\0, the same name padded with NUL bytes.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prepass_run run(entry("pad.fds", "00.dka", c.wanted));
    run.fs.contents["pad.fds"] = fixture::image({a}, false);
    run.go();
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.con.output, "Exceptions list found!\n[00.dka]\nSide:a\n" + c.lines);
  }
}

TEST(Exceptions, ImageHeaderIsSeenOnlyBehindAnF) {
  // A first byte of "G": the splitter would see a header, this walk does not.
  side s;
  s.files = {file(0, "MAIN    ", 10)};
  // Side b begins with its disk information block: the file is an image.
  bytes image = fixture::image({s, s}, false);
  prepass_run run(entry("g.fds", "00.dka", "MAIN    "));
  // Only the first byte changes, so the side still starts at offset 0. Taking the G for the start
  // of an image header would shift the walk, and MAIN would not be found where it stands.
  image[0] = 'G';
  run.fs.contents["g.fds"] = image;
  run.go();
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.file("00.dka"), s.files[0].data);
}

TEST(Exceptions, FailingEntryStopsAndLeavesItsDumpFileAlone) {
  // This entry heads each list below. It is 9 + 23 = 32 bytes long, so a message that names the
  // failing entry's place must say byte 32.
  const std::string done = entry("src.fds", "01.dka", "TITLE   ");
  // One character more than max_source_name_length allows.
  const std::string long_source(260, 's');
  const std::string line_ends = "ERROR! The lines of except.txt do not end in CR LF.\n";
  // The selection line holds 12 + 1 + 8 = 21 bytes, so its CR LF belongs at offset 21. One blank
  // short puts it at 20 and one too many at 22; both are refused before the entry's lines are
  // printed.
  const std::string width = "ERROR! The dump field of the entry for src.fds is not 12 columns wide.\n";
  // The tab is reported rather than the width where both apply: a name field of MAIN and a tab
  // ends its line early, yet the message speaks of the tab.
  const std::string tab = "ERROR! The entry for src.fds holds a tab; its columns are blanks.\n";
  const struct {
    const char* name;
    std::string failing;
    // Shows how far the entry got. A misshapen line is refused before the bracketed dump name is
    // printed. A list cut after the 12 columns of the dump field has a whole field to show, so its
    // two lines come first; a cut inside the field leaves only the error.
    std::string message;
  } cases[] = {
      {"source missing", entry("nothing.fds", "00.dka", "MAIN    "),
       "[00.dka]\nSide:a\nError opening nothing.fds.\n Correct spelling?\n"},
      {"name not on the side", entry("src.fds", "00.dka", "SECRET  "),
       "[00.dka]\nSide:a\nERROR! File SECRET   is not on Side a of src.fds.\n"},
      {"name in another case", entry("src.fds", "00.dka", "main    "),
       "[00.dka]\nSide:a\nERROR! File main     is not on Side a of src.fds.\n"},
      {"name with another filler", entry("src.fds", "00.dka", std::string("MAIN\0\0\0\0", 8)),
       "[00.dka]\nSide:a\nERROR! File MAIN\\0\\0\\0\\0 is not on Side a of src.fds.\n"
       " Side a holds MAIN    , the same name padded with blanks.\n"},
      {"side past the end", entry("src.fds", "00.dkc", "MAIN    "),
       "[00.dkc]\nSide:c\nERROR! Side c is not a side of src.fds.\n"},
      {"no line end after the source", "src.fds  ",
       "ERROR! except.txt: the entry at byte " + std::to_string(done.size()) + " has no line end after its image name.\n"},
      {"LF line ends", "src.fds\n00.dka       MAIN    \n", line_ends},
      {"CR line ends", "src.fds\r00.dka       MAIN    \r", line_ends},
      {"CR CR LF line ends", "src.fds\r\r\n00.dka       MAIN    \r\r\n", line_ends},
      {"LF after the selection line", "src.fds\r\n00.dka       MAIN    \n" + done, line_ends},
      {"LF ending the list", "src.fds\r\n00.dka       MAIN    \n", line_ends},
      {"one blank short of 12 columns", "src.fds\r\n00.dka      MAIN    \r\n" + done, width},
      {"one blank short, the last line", "src.fds\r\n00.dka      MAIN    \r\n", width},
      {"two blanks short, the last line", "src.fds\r\n00.dka     MAIN    \r\n", width},
      {"one blank too many", "src.fds\r\n00.dka        MAIN    \r\n" + done, width},
      {"one blank too many, no line end", "src.fds\r\n00.dka        MAIN    ", width},
      {"dump name past 12 columns", "src.fds\r\n00.dka.backup1 MAIN    \r\n", width},
      {"file name's filler left out", "src.fds\r\n00.dka       MAIN\r\n" + done, width},
      // Without a line end the list just ends early.
      {"one blank short, no line end", "src.fds\r\n00.dka      MAIN    ",
       "[00.dka]\nSide:a\nERROR! except.txt ends inside the entry for src.fds.\n"},
      {"tab in the dump field", "src.fds\r\n00.dka\tMAIN    \r\n", tab},
      {"tabs in the dump field, 12 columns wide", "src.fds\r\n00.dka\t\t\t\t\t\t MAIN    \r\n", tab},
      {"tab as the separator", "src.fds\r\n00.dka      \tMAIN    \r\n", tab},
      {"tab for the file name's filler", "src.fds\r\n00.dka       MAIN\t\r\n", tab},
      {"source line too long", entry(long_source, "00.dka", "MAIN    "),
       "ERROR! except.txt: the image name at byte " + std::to_string(done.size()) +
           " is longer than 259 characters.\n"},
      {"cut in the dump field", "src.fds\r\n00.dka", "ERROR! except.txt ends inside the entry for src.fds.\n"},
      {"cut in the file name", "src.fds\r\n00.dka       MAI",
       "[00.dka]\nSide:a\nERROR! except.txt ends inside the entry for src.fds.\n"},
      {"cut right after the dump field", "src.fds\r\n00.dka      ",
       "[00.dka]\nSide:a\nERROR! except.txt ends inside the entry for src.fds.\n"},
      // An image may have a dump file's name.
      {"dump field naming its own image", entry("0C.dka", "0C.dka", "MAIN    "),
       "[0C.dka]\nSide:a\nERROR! [0C.dka] would replace an image that except.txt reads.\n"},
      {"dump field naming a later entry's image", entry("src.fds", "0D.dka", "MAIN    ") + entry("0D.dka", "00.dka", "MAIN    "),
       "[0D.dka]\nSide:a\nERROR! [0D.dka] would replace an image that except.txt reads.\n"},
      {"dump cannot be created", entry("src.fds", "0E.dka", "MAIN    "),
       "[0E.dka]\nSide:a\nError opening 0E.dka.\n Spelling? Write-protected?\n"},
      {"dump cannot be written", entry("src.fds", "FE.dka", "MAIN    "),
       "[FE.dka]\nSide:a\nERROR! Cannot write FE.dka.\n Not enough disk space?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prepass_run run(done + c.failing);
    run.fs.contents["00.dka"] = fixture::to_bytes("keep");
    // Both are full copies of the source image, so MAIN could be taken from them or written over
    // them. Only the check against the images named in the list keeps these two entries from being
    // carried out.
    run.fs.contents["0C.dka"] = run.fs.contents["0D.dka"] = run.file("src.fds");
    // 0E.dka fails when it is opened and FE.dka when it is written, which are two different
    // messages.
    run.fs.read_only.insert("0E.dka");
    run.fs.full.insert("FE.dka");
    run.go();
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.con.output, "Exceptions list found!\n[01.dka]\nSide:a\n" + c.message);
    // Most of the failing entries name 00.dka, so this shows that source, side and name are
    // settled before the dump file is touched.
    EXPECT_EQ(run.file("00.dka"), fixture::to_bytes("keep"));
    // What an earlier entry wrote stays; a later failure does not take it back.
    EXPECT_EQ(run.file("01.dka"), data_of(0, 1));
    EXPECT_EQ(run.file("0C.dka"), run.file("src.fds"));
    EXPECT_FALSE(run.fs.contents.count("0E.dka"));
    // The pre-pass makes no file list of its own and leaves except.txt as it was.
    EXPECT_FALSE(run.fs.contents.count("filelist.txt"));
    EXPECT_EQ(run.file("except.txt"), fixture::to_bytes(done + c.failing));
  }
}

// The mark has to be dropped before the first image name is kept. Left on, the name would be three
// bytes longer than 00.dka, the comparison with the dump field would miss, and the image would be
// overwritten by one of its own files.
TEST(Exceptions, FirstImageBehindAByteOrderMarkIsGuardedToo) {
  // An image named like a dump file, and an entry whose dump field names it.
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(mark.empty() ? "no byte order mark" : "byte order mark");
    prepass_run run(mark + entry("00.dka", "00.dka", "MAIN    "));
    const bytes image = fixture::image(source_sides(), true);
    run.fs.contents["00.dka"] = image;
    run.go();
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.con.output,
              "Exceptions list found!\n[00.dka]\nSide:a\nERROR! [00.dka] would replace an image that except.txt reads.\n");
    EXPECT_TRUE(run.file("00.dka") == image);
  }
}

// A dump field names a dump file, or the pre-pass writes nothing: each
// entry's field is checked before the first entry is carried out.
TEST(Exceptions, EveryDumpFieldNamesADumpFileBeforeAnyIsWritten) {
  const std::string done = entry("src.fds", "01.dka", "TITLE   ");
  const struct {
    const char* name;
    std::string dump;  // empty: the field as it stands in `list`
    // True for two digits, 0 to 9 or upper-case A to F, then a lower-case .dk and one side letter,
    // with nothing before or after. A side letter may be well formed and still lie past the
    // image's sides, as byte FF does here; that is refused later, when the entry is carried out.
    bool names_a_dump_file;
  } cases[] = {
      {"a dump file's name", "0A.dkb", true},
      {"the last side the pre-pass reaches", "0A.dk\xFF", true},
      {"an image's name", "gamesa.fds", false},
      {"lower-case digits", "0a.dkb", false},
      {"upper-case .DK", "0A.DKB", false},
      {"upper-case side letter", "0A.dkB", false},
      {"no .dk", "0A.dab", false},
      {"one digit", "A.dkb", false},
      {"three digits", "0AB.dkb", false},
      {"a dump file's name and more", "0A.dkb.bak", false},
      {"a leading blank", " A.dkb", false},
      {"the file list", "filelist.txt", false},
      {"a path", "../00.dka", false},
      {"a rest file", "REST.dka", false},
      {"side letter /", "0A.dk/", false},
  };
  // The last entry may end without its CR LF, and is checked all the same.
  for (const std::string line_end : {"\r\n", ""}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(line_end.empty() ? "no line end at the end" : "CR LF at the end");
      // The field of a later entry is checked before the first is carried out.
      prepass_run run(done + entry("src.fds", c.dump, "MAIN    ", line_end));
      // Plain text is enough: no entry reads this file as an image, and the test only asks that
      // its bytes survive.
      run.fs.contents["gamesa.fds"] = fixture::to_bytes("an image of 65516 bytes");
      run.go();
      if (c.names_a_dump_file) {
        // Named right, it is taken (or, past the image's sides, refused there).
        EXPECT_EQ(run.con.output.find("names no dump file"), std::string::npos) << run.con.output;
        // The first entry is carried out even where the second then fails for a side that src.fds
        // does not have.
        EXPECT_EQ(run.file("01.dka"), data_of(0, 1));
        continue;
      }
      EXPECT_FALSE(run.ok);
      // The search for a blank starts at the second column, as the reader's does, so " A.dkb" is
      // shown with its leading blank instead of as an empty name.
      std::string shown = c.dump.substr(0, c.dump.find(' ', 1));
      EXPECT_EQ(run.con.output,
                "Exceptions list found!\nERROR! The dump field of the entry for src.fds names no dump file: " + shown +
                    ".\n Dump files are named like 0A.dkb.\n");
      // The first entry is in order and could have been written; its missing dump file shows that
      // the whole list was checked beforehand.
      EXPECT_FALSE(run.fs.contents.count("01.dka"));
      EXPECT_EQ(run.file("gamesa.fds"), fixture::to_bytes("an image of 65516 bytes"));
    }
  }
}

// A tab in a name field is a byte of the name, not a misshapen line: the
// entries after it are checked before the first is carried out too.
TEST(Exceptions, DumpFieldAfterANameWithATabIsCheckedBeforeAnyIsWritten) {
  // The source holds no file with this tabbed name. Were the first entry tried before the second
  // was checked, the output would show its dump name and a file that is not on the side.
  prepass_run run(entry("src.fds", "01.dka", "\t\tTAB   ") + entry("src.fds", "gamesa.fds", "MAIN    "));
  run.fs.contents["gamesa.fds"] = fixture::to_bytes("an image of 65516 bytes");
  run.go();
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.con.output,
            "Exceptions list found!\nERROR! The dump field of the entry for src.fds names no dump file: gamesa.fds.\n"
            " Dump files are named like 0A.dkb.\n");
  EXPECT_FALSE(run.fs.contents.count("01.dka"));
  EXPECT_EQ(run.file("gamesa.fds"), fixture::to_bytes("an image of 65516 bytes"));
}

// An except.txt that is there but cannot be read is refused, not skipped.
TEST(Exceptions, ListThatCannotBeReadStopsTheRun) {
  prepass_run run(entry("src.fds", "01.dka", "TITLE   "));
  run.fs.unreadable.insert("except.txt");
  run.go();
  EXPECT_FALSE(run.ok);
  // The line that tells of a found list is missing here, as it is printed only once the list has
  // been read.
  EXPECT_EQ(run.con.output, "Error opening except.txt.\n Correct spelling?\n");
  EXPECT_FALSE(run.fs.contents.count("01.dka"));

  // A folder of its name is no list.
  files::memory_file_system fs;
  // Set up without prepass_run, whose constructor would put a file named except.txt in place. The
  // folder counts as no list: no message and no output.
  fs.folders.insert("except.txt");
  console::memory_console con;
  EXPECT_FALSE(weave::carry_out_exceptions(fs, con));
  EXPECT_EQ(con.output, "");
}

TEST(Exceptions, FileNameFieldMayHoldLineEndsAndTabsWhereTheLineEndsInPlace) {
  // Disk names are bytes: only where the selection line's end stands tells
  // a misshapen line.
  const struct {
    std::string name;
    // False for the names that hold a CR LF. With no line end in its place, the first CR LF in the
    // name is taken for the line's end: for the name that begins with A it stands at offset 14
    // instead of 21.
    bool taken_without_line_end;  // as the last entry
  } cases[] = {
      {"\t\tTAB   ", true},
      {std::string("A\r\nB\0   ", 8), false},
      {"\r\n\r\n\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    side s;
    s.files = {file(0, "OTHER   ", 5), file(1, c.name, 12)};
    // The second entry shows that reading goes on at the right byte. A reader that looked for the
    // next CR LF would stop inside the first name and take the rest of it for an image name.
    prepass_run run(entry("raw.fds", "01.dka", c.name) + entry("raw.fds", "00.dka", "OTHER   "));
    run.fs.contents["raw.fds"] = fixture::image({s}, false);
    run.go();
    EXPECT_TRUE(run.ok) << run.con.output;
    EXPECT_EQ(run.file("01.dka"), s.files[1].data);
    EXPECT_EQ(run.file("00.dka"), s.files[0].data);
    // Without its line end, a CR LF in the name is taken for a line that
    // ends early.
    prepass_run last(entry("raw.fds", "01.dka", c.name, ""));
    last.fs.contents["raw.fds"] = fixture::image({s}, false);
    last.go();
    EXPECT_EQ(last.ok, c.taken_without_line_end) << last.con.output;
  }
}

TEST(Exceptions, FileRunningPastTheImageEndReadsFF) {
  side s;
  s.files = {file(0, "LONG    ", 50)};
  bytes image = fixture::image({s}, false);
  // Keeps 75 bytes before the file's data and 20 of its 50 data bytes. The file header still says
  // 50, so the dump file must have that length, its last 30 bytes filled with FF.
  image.resize(58 + 17 + 20);
  prepass_run run(entry("cut.fds", "00.dka", "LONG    "));
  run.fs.contents["cut.fds"] = image;
  run.go();
  EXPECT_TRUE(run.ok);
  bytes expected(50, 0xFF);
  std::copy_n(s.files[0].data.begin(), 20, expected.begin());
  EXPECT_EQ(run.file("00.dka"), expected);
}

TEST(Exceptions, RunsBeforeTheBannerAndTheMergeUsesItsFiles) {
  // The target's list and dump files, then side a's TITLE taken from the
  // source image in place of the target's own.
  side target;
  target.files = {file(0, "MAIN    ", 10), file(1, "TITLE   ", 5)};
  files::memory_file_system fs;
  fs.contents["target.fds"] = fixture::image({target}, true);
  fs.contents["src.fds"] = fixture::image(source_sides(), true);
  fs.contents["filelist.txt"] = fixture::expected_list({target}, true);
  fs.contents["00.dka"] = target.files[0].data;
  fs.contents["01.dka"] = target.files[1].data;
  // Replaces the target's TITLE of 5 bytes by the source's of 40, so the new image is right only
  // if the merge reads 01.dka after the pre-pass has written it.
  fs.contents["except.txt"] = fixture::to_bytes(entry("src.fds", "01.dka", "TITLE   "));

  // The one line of input names the image that the merge writes.
  console::memory_console con("new.fds\n");
  EXPECT_EQ(weave::run(fs, con), 0);
  // The three lines take 23 + 9 + 7 = 39 characters; the fortieth shows that the merge's own text
  // follows at once.
  EXPECT_EQ(con.output.substr(0, 40), "Exceptions list found!\n[01.dka]\nSide:a\nD");
  side merged = target;
  merged.files[1].data = data_of(0, 1);
  EXPECT_TRUE(fs.contents.at("new.fds") == fixture::image({merged}, true));
}

TEST(Exceptions, NoListMeansNoWordAndAnEmptyListOneLine) {
  files::memory_file_system fs;
  console::memory_console quiet;
  // Returns 1 because there is no filelist.txt for the merge; what is tested is only how the
  // output begins.
  EXPECT_EQ(weave::run(fs, quiet), 1);
  EXPECT_EQ(quiet.output.substr(0, banner.size()), banner);

  // An empty list is still a list: it is announced, holds no entry to carry out, and lets the run
  // go on to the banner.
  fs.contents["except.txt"] = {};
  console::memory_console empty;
  EXPECT_EQ(weave::run(fs, empty), 1);
  EXPECT_EQ(empty.output.substr(0, 23 + banner.size()), "Exceptions list found!\n" + banner);
}

TEST(Exceptions, FailureEndsTheRunBeforeTheBanner) {
  files::memory_file_system fs;
  fs.contents["except.txt"] = fixture::to_bytes(entry("missing.fds", "00.dka", "MAIN    "));
  console::memory_console con("new.fds\n");
  EXPECT_EQ(weave::run(fs, con), 1);
  // The whole output is compared, so a banner would fail the test. The pause still comes, which
  // keeps the message on screen until the user answers.
  EXPECT_EQ(con.output, "Exceptions list found!\n[00.dka]\nSide:a\nError opening missing.fds.\n Correct spelling?\n" +
                            pause_text);
  EXPECT_FALSE(fs.contents.count("new.fds"));
}

// The pre-pass and the merge are not one transaction: there is no filelist.txt, so the merge
// stops, and the dump file written before it is kept.
TEST(Exceptions, DumpFilesStayWrittenWhenTheMergeThenFails) {
  files::memory_file_system fs;
  fs.contents["src.fds"] = fixture::image(source_sides(), false);
  fs.contents["except.txt"] = fixture::to_bytes(entry("src.fds", "00.dkb", "MAIN    "));
  console::memory_console con("new.fds\n");
  EXPECT_EQ(weave::run(fs, con), 1);
  EXPECT_NE(con.output.find("Error opening filelist.txt."), std::string::npos);
  EXPECT_EQ(fs.contents.at("00.dkb"), data_of(1, 0));
}

}  // namespace

/*
 * Checks the command line at three depths. Tables of arguments go through request_of and the
 * resulting requests are compared field by field; then whole requests are run by run_as_requested
 * with a small program that only reads and writes one file; last, the real split and merge run
 * with names given in advance. Files and consoles are kept in memory, and roms_is_a_folder answers
 * for the disk, so the results do not depend on the folders of the machine.
 */
#include "front_door/command_line.h"

#include <gtest/gtest.h>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "front_door/program_run.h"
#include "tests/image_builder.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"

namespace {

using command_line::action;
using command_line::program_kind;

// Knows exactly two spellings of a folder. Everything else, roms/filelist.txt among them, is no
// folder, which sends the merger on to its test for the list's name.
bool roms_is_a_folder(const std::string& name) { return name == "roms" || name == "/home/me/roms/"; }

// The request of the arguments, with either program's own name.
command_line::request request(program_kind kind, const std::vector<std::string>& arguments) {
  // The name has to fit the kind, because the expected problems begin with it, as in "diskcarve:
  // unknown option '-p'".
  return command_line::request_of(kind, kind == program_kind::splitter ? "diskcarve" : "diskweave", arguments,
                                  roms_is_a_folder);
}

// Brackets show where each argument begins and ends, so that "my game.fds" reads as one argument
// and an empty one still shows as [].
std::string shown(const std::vector<std::string>& arguments) {
  std::string text;
  for (const auto& a : arguments) text += "[" + a + "] ";
  return text;
}

TEST(CommandLine, EachFormGivesItsSettings) {
  const struct {
    program_kind kind;
    std::vector<std::string> arguments;
    action what;
    // Compared with the name as shown to the user; std::nullopt where the run is to ask for one.
    std::optional<std::string> name;
    std::string folder;
    // Compared with the name used for opening. For roms/my game.fds the folder is "roms/." and
    // this is "my game.fds"; for the merger's ../out/new.fds the folder is empty and this stays
    // the whole name.
    std::string name_in_folder;
    bool no_pause;
    std::string problem;
  } cases[] = {
      {program_kind::splitter, {}, action::run, std::nullopt, "", "", false, ""},
      {program_kind::splitter, {"game.fds"}, action::run, "game.fds", "", "game.fds", false, ""},
      {program_kind::splitter, {"roms/my game.fds"}, action::run, "roms/my game.fds", "roms/.", "my game.fds", false, ""},
      {program_kind::splitter, {"/home/me/roms/x.fds"}, action::run, "/home/me/roms/x.fds", "/home/me/roms/.", "x.fds", false, ""},
      {program_kind::splitter, {"/x.fds"}, action::run, "/x.fds", "/.", "x.fds", false, ""},
      // A name that ends in no file's name stays as it is: its open fails.
      {program_kind::splitter, {"roms/"}, action::run, "roms/", "", "roms/", false, ""},
      {program_kind::splitter, {"roms/.."}, action::run, "roms/..", "", "roms/..", false, ""},
      {program_kind::splitter, {"--no-pause", "game.fds"}, action::run, "game.fds", "", "game.fds", true, ""},
      {program_kind::splitter, {"game.fds", "--no-pause"}, action::run, "game.fds", "", "game.fds", true, ""},
      {program_kind::splitter, {"--", "-odd.fds"}, action::run, "-odd.fds", "", "-odd.fds", false, ""},
      {program_kind::splitter, {"--", "--help"}, action::run, "--help", "", "--help", false, ""},
      {program_kind::splitter, {"-"}, action::run, "-", "", "-", false, ""},
      {program_kind::splitter, {"--help"}, action::help, std::nullopt, "", "", false, ""},
      {program_kind::splitter, {"--no-pause", "--version"}, action::version, std::nullopt, "", "", true, ""},
      {program_kind::splitter, {"--bogus"}, action::wrong_arguments, std::nullopt, "", "", false,
       "diskcarve: unknown option '--bogus'"},
      {program_kind::splitter, {"a.fds", "-p", "--no-pause"}, action::wrong_arguments, std::nullopt, "", "", true,
       "diskcarve: unknown option '-p'"},
      {program_kind::splitter, {"a.fds", "b.fds"}, action::wrong_arguments, std::nullopt, "", "", false,
       "diskcarve: one image at most, but 'b.fds' is given too"},
      {program_kind::splitter, {"--help", "a.fds"}, action::wrong_arguments, std::nullopt, "", "", false,
       "diskcarve: --help takes no name, but 'a.fds' is given"},
      {program_kind::splitter, {"--help", "--version"}, action::wrong_arguments, std::nullopt, "", "", false,
       "diskcarve: --help and --version are given alone"},
      {program_kind::splitter, {""}, action::wrong_arguments, std::nullopt, "", "", false,
       "diskcarve: the name given is empty"},

      {program_kind::merger, {"new.fds"}, action::run, "new.fds", "", "new.fds", false, ""},
      // An output in another folder is written from the current one.
      {program_kind::merger, {"../out/new.fds"}, action::run, "../out/new.fds", "", "../out/new.fds", false, ""},
      {program_kind::merger, {"roms"}, action::run, std::nullopt, "roms", "", false, ""},
      {program_kind::merger, {"/home/me/roms/"}, action::run, std::nullopt, "/home/me/roms/", "", false, ""},
      {program_kind::merger, {"roms/filelist.txt"}, action::run, std::nullopt, "roms/.", "", false, ""},
      {program_kind::merger, {"filelist.txt"}, action::run, std::nullopt, "", "", false, ""},
      {program_kind::merger, {"a", "b"}, action::wrong_arguments, std::nullopt, "", "", false,
       "diskweave: one name at most, but 'b' is given too"},
      // --from takes the next argument, whatever it is, or the part after "=".
      {program_kind::merger, {"--from", "game.fds", "new.fds"}, action::run, "new.fds", "", "new.fds", false, ""},
      {program_kind::merger, {"new.fds", "--from", "--no-pause"}, action::run, "new.fds", "", "new.fds", false, ""},
      {program_kind::merger, {"--from=game.fds", "roms"}, action::run, std::nullopt, "roms", "", false, ""},
      {program_kind::merger, {"new.fds", "--from"}, action::wrong_arguments, std::nullopt, "", "", false,
       "diskweave: --from takes the image that the folder was split from"},
      {program_kind::merger, {"--from", "a.fds", "--from=b.fds"}, action::wrong_arguments, std::nullopt, "", "", false,
       "diskweave: --from is given more than once"},
      {program_kind::merger, {"--from="}, action::wrong_arguments, std::nullopt, "", "", false,
       "diskweave: the image given with --from is empty"},
      {program_kind::splitter, {"--from", "a.fds"}, action::wrong_arguments, std::nullopt, "", "", false,
       "diskcarve: unknown option '--from'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    const auto r = request(c.kind, c.arguments);
    EXPECT_EQ(r.what, c.what);
    EXPECT_EQ(r.problem, c.problem);
    // Checked before the rows that do not run are left, since --no-pause has to be kept beside
    // --version and beside a complaint as well.
    EXPECT_EQ(r.settings.no_pause, c.no_pause);
    // Name and folder matter only to a run, so rows for help, version or wrong arguments end here.
    if (c.what != action::run) continue;
    const auto& name = r.settings.name;
    EXPECT_EQ(name ? std::optional(name->shown) : std::nullopt, c.name);
    EXPECT_EQ(r.folder, c.folder);
    // The optional is opened only where the row expects a name; rows that expect the prompt have
    // none to open.
    if (c.name) {
      EXPECT_EQ(name->in_folder, c.name_in_folder);
    }
  }
}

// --check and --json: a check of each image given to the splitter, of the
// merge's own forms to the merger; never a pause.
TEST(CommandLine, TheCheckTakesItsFormsAndRefusesOthers) {
  const struct {
    program_kind kind;
    std::vector<std::string> arguments;
    std::string problem;  // "" for a check
    bool json;
    std::vector<std::string> images;
    std::optional<std::string> name;
    std::string folder;
  } cases[] = {
      {program_kind::splitter, {"--check", "a.fds"}, "", false, {"a.fds"}, std::nullopt, ""},
      // Several images, each read from the current folder as given.
      {program_kind::splitter, {"--check", "--json", "roms/a.fds", "b.fds"}, "", true, {"roms/a.fds", "b.fds"},
       std::nullopt, ""},
      {program_kind::splitter, {"--json", "a.fds", "--check"}, "", true, {"a.fds"}, std::nullopt, ""},
      {program_kind::splitter, {"--check"}, "diskcarve: --check takes one image or more", false, {}, std::nullopt, ""},
      {program_kind::splitter, {"--json", "a.fds"}, "diskcarve: --json is given only with --check", false, {},
       std::nullopt, ""},
      {program_kind::splitter, {"--check", "a.fds", ""}, "diskcarve: the name given is empty", false, {}, std::nullopt,
       ""},
      {program_kind::splitter, {"--check", "--help"}, "diskcarve: --help is given alone, not with --check", false, {},
       std::nullopt, ""},
      {program_kind::merger, {"--check"}, "", false, {}, std::nullopt, ""},
      {program_kind::merger, {"--check", "--json", "new.qd"}, "", true, {}, "new.qd", ""},
      {program_kind::merger, {"--check", "roms"}, "", false, {}, std::nullopt, "roms"},
      {program_kind::merger, {"--check", "a", "b"}, "diskweave: one name at most, but 'b' is given too", false, {},
       std::nullopt, ""},
      {program_kind::merger, {"--json"}, "diskweave: --json is given only with --check", false, {}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    const auto r = request(c.kind, c.arguments);
    EXPECT_EQ(r.problem, c.problem);
    if (!c.problem.empty()) {
      EXPECT_EQ(r.what, action::wrong_arguments);
      continue;
    }
    EXPECT_EQ(r.what, action::run);
    EXPECT_TRUE(r.settings.check);
    EXPECT_TRUE(r.settings.no_pause);
    EXPECT_EQ(r.settings.json, c.json);
    EXPECT_EQ(r.settings.images, c.images);
    EXPECT_EQ(r.settings.name ? std::optional(r.settings.name->shown) : std::nullopt, c.name);
    EXPECT_EQ(r.folder, c.folder);
  }
}

// Runs both spellings of --from, alone and with a folder to merge, and expects the same original
// each time. The last list puts --from after --, where it is only a name and sets no original.
TEST(CommandLine, FromNamesTheOriginalAsGiven) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--from", "../game.fds"}, {"--from=../game.fds"}, {"--from", "../game.fds", "roms"}, {"--", "--from"}}) {
    const auto r = command_line::request_of(program_kind::merger, "diskweave", arguments, roms_is_a_folder);
    ASSERT_EQ(r.what, action::run);
    if (arguments[0] == "--") {
      EXPECT_EQ(r.settings.from, std::nullopt) << "after --, a name";
      continue;
    }
    // An ASSERT, not an EXPECT: it ends the test before the next lines would open an empty
    // optional.
    ASSERT_TRUE(r.settings.from);
    EXPECT_EQ(r.settings.from->shown, "../game.fds");
    // Giving roms as the folder to merge does not alter the original's name: both forms stay as
    // typed.
    EXPECT_EQ(r.settings.from->in_folder, "../game.fds");
  }
  // Without the option the original stays unset, rather than set to an empty name.
  EXPECT_EQ(command_line::request_of(program_kind::merger, "diskweave", {"new.fds"}, roms_is_a_folder).settings.from,
            std::nullopt);
}

// A run that reads the name it is given, pauses once and writes a file.
int reads_its_name(files::file_system& fs, console::console& con, const program::settings& settings) {
  const auto& given = settings.name;
  const auto data = fs.read(given ? given->in_folder : "none");
  con.print((given ? given->shown : "asked") + (data ? " read\n" : " missing\n"));
  // Waits whatever the settings say. The rows with --no-pause expect no pause counted, so it is
  // for run_as_requested to see that none takes place.
  con.wait();
  auto out = fs.create("out.bin");
  // The test of out comes first because finish needs a file that was created. The test of data
  // comes last, so out.bin is written even when the input is missing, and only the status tells of
  // it.
  return out && files::finish(*out, bytes{1}) && data ? 0 : 1;
}

// Expects --help and --version to end with 0 without a pause, and a wrong argument with 2 and one
// pause unless --no-pause is given. Only the rows that name an image reach the program's own
// function.
TEST(CommandLine, WhatTheSettingsAskForIsDoneOnTheFilesAndTheConsole) {
  const program::description splitter{"diskcarve", program_kind::splitter, reads_its_name};
  const struct {
    std::vector<std::string> arguments;
    int status;
    // Only the beginning is compared, so the usage text can change after its first line without
    // breaking the row.
    std::string console_starts;
    int pauses;
    bool out_written;
  } cases[] = {
      {{"--help"}, 0, "Usage: diskcarve [--no-pause] [IMAGE]\n", 0, false},
      {{"--version"}, 0, "diskcarve 2.0.0\n", 0, false},
      {{"--x"}, 2, "diskcarve: unknown option '--x'\nTry 'diskcarve --help'.\n" + std::string(console::pause_prompt), 1,
       false},
      {{"--x", "--no-pause"}, 2, "diskcarve: unknown option '--x'\nTry 'diskcarve --help'.\n", 0, false},
      // The name as given, reaching the image's file in its folder.
      {{"roms/game.fds"}, 0, "roms/game.fds read\n", 1, true},
      {{"--no-pause", "roms/game.fds"}, 0, "roms/game.fds read\n", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    // Files and console are new for each row, so an out.bin or a pause from one row cannot count
    // in the next.
    files::memory_file_system fs;
    // Stored without its folder: roms/game.fds is found only if the request was split and the run
    // opens the last part.
    fs.contents["game.fds"] = bytes{7};  // the folder entered is roms
    console::memory_console con;
    const auto request = command_line::request_of(splitter.kind, splitter.name, c.arguments, roms_is_a_folder);
    EXPECT_EQ(program::run_as_requested(splitter, request, fs, con), c.status);
    EXPECT_TRUE(con.output.starts_with(c.console_starts)) << con.output;
    EXPECT_EQ(con.pauses, c.pauses);
    EXPECT_EQ(fs.contents.count("out.bin"), c.out_written ? 1u : 0u);
    if (!c.out_written) {
      // Stricter than the missing out.bin: help, version and complaints must not even look at a
      // file.
      EXPECT_EQ(fs.touched, std::set<std::string>{}) << "no file read or written";
    }
  }
}

// Both forms of the name are the same, as for a file in the folder where the run works.
program::settings named(const std::string& name) {
  program::settings settings;
  settings.name = program::given_name{name, name};
  return settings;
}

// Splits an image and merges it again on the same files, with the names in the settings. The order
// matters: the merge reads the list and the dump files that the split has just left there.
TEST(CommandLine, GivenNamesTakeThePromptsPlaceInBothRuns) {
  const bytes image = fixture::image(fixture::sample_sides(), true);
  files::memory_file_system fs;
  fs.contents["game.fds"] = image;
  {
    // An answer lies ready that must not be used. If the run asked for a name in spite of the
    // setting, it would take other.fds, and the count of characters read would no longer be 0.
    console::memory_console con("other.fds\n");
    EXPECT_EQ(carve::run(fs, con, named("game.fds")), 0) << con.output;
    // The given name is printed right after the prompt, where a typed one would stand, so the
    // output reads the same as that of a run that asked.
    EXPECT_TRUE(con.output.find(" (best if filenames don't have spaces)\ngame.fds\nHEADER\n") != std::string::npos)
        << con.output;
    EXPECT_EQ(con.read(), 0u) << "no answer read";
  }
  {
    console::memory_console con("other.fds\n");
    EXPECT_EQ(weave::run(fs, con, named("new.fds")), 0) << con.output;
    EXPECT_TRUE(con.output.find("FDS File to write to:\nnew.fds\n") != std::string::npos) << con.output;
    EXPECT_EQ(con.read(), 0u);
    // Nothing may be written under the name that waits unread in the console.
    EXPECT_EQ(fs.contents.count("other.fds"), 0u);
    // The merge writes to a new name, so this compares its own output, and not the untouched
    // input, with the image: a split and a merge with nothing changed between them give back the
    // same bytes.
    EXPECT_EQ(fs.contents.at("new.fds"), image);
  }
}

}  // namespace

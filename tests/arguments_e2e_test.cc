// Both programs given their names on the command line, as a shell, a
// Makefile or a file dropped on them gives them: which folder the run works
// in, where its files land, what it reads, and its exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "tests/e2e.h"

namespace {

using fixture::folder_files;
using fixture::pause_text;

// The folders of each case: the image's, the one the program starts in,
// and one for an output written elsewhere.
const std::vector<std::string> folder_names = {"roms", "work", "out"};

// What a folder holds after the run, against what it held before.
enum class after { as_before, split, merged };

struct argument_case {
  const char* name;
  const char* program;
  // The arguments; {roms} stands for the image's folder as a full path.
  std::vector<std::string> arguments;
  const char* started_in;
  std::string input;  // standard input: the answer at the prompt, if any
  bool list_in_roms;  // the image split in roms before the run
  int status;
  std::map<std::string, after> folders;  // the rest as before
  // Where the new image lands, for `merged`.
  std::string merged_name;
  // Lines the console holds, in this order; and what it must not hold.
  std::vector<std::string> console_holds;
  std::vector<std::string> console_lacks;
};

const std::string image_name = "my game.fds";  // a blank, as real names have

std::vector<argument_case> cases() {
  const std::string try_carve = "Try 'diskcarve --help'.\n";
  const std::string try_weave = "Try 'diskweave --help'.\n";
  // The list in another letter case: on Windows the list, elsewhere the
  // name of a new image, which the folder started in has no list for.
  argument_case list_in_another_case =
      fixture::windows_programs()
          ? argument_case{"merge_given_the_list_in_another_case", "diskweave", {"../roms/FileList.TXT"}, "work",
                          "new.fds\n", true, 0, {{"roms", after::merged}}, "new.fds", {fixture::weave_success}, {}}
          : argument_case{"merge_given_the_list_in_another_case", "diskweave", {"../roms/FileList.TXT"}, "work",
                          "new.fds\n", true, 1, {}, "", {"Error opening filelist.txt.\n"}, {}};
  // Longer than 259 characters, each part short: the system takes it,
  // given or typed, but on Windows, whose paths hold 259 at the prompt.
  std::string long_path;
  for (int i = 0; i < 130; ++i) long_path += "./";
  long_path += "../roms/" + image_name;
  return {
      list_in_another_case,
      {"split_given_a_relative_path_with_a_blank", "diskcarve", {"../roms/" + image_name}, "work", "", false, 0,
       {{"roms", after::split}}, "",
       {fixture::carve_banner + "../roms/" + image_name + "\nHEADER\n", "Sides 2\n" + pause_text}, {"Error"}},
      {"split_given_a_full_path", "diskcarve", {"{roms}/" + image_name}, "work", "other.fds\n", false, 0,
       {{"roms", after::split}}, "", {fixture::carve_banner + "{roms}/" + image_name + "\n"}, {"Error"}},
      {"split_given_a_path_longer_than_an_answer", "diskcarve", {long_path}, "work", "", false, 0,
       {{"roms", after::split}}, "", {fixture::carve_banner + long_path + "\nHEADER\n", "Sides 2\n" + pause_text},
       {"Error"}},
      fixture::windows_programs()
          ? argument_case{"split_at_the_prompt_given_a_path_longer_than_an_answer", "diskcarve", {}, "roms",
                          long_path + "\n", false, 1, {}, "",
                          {"Error opening file." + long_path + "\n The name is longer than 259 characters.\n"}, {}}
          : argument_case{"split_at_the_prompt_given_a_path_longer_than_an_answer", "diskcarve", {}, "roms",
                          long_path + "\n", false, 0, {{"roms", after::split}}, "",
                          {fixture::carve_banner + "HEADER\n", "Sides 2\n" + pause_text}, {"Error"}},
      {"split_given_a_name_in_the_current_folder", "diskcarve", {image_name}, "roms", "", false, 0,
       {{"roms", after::split}}, "", {fixture::carve_banner + image_name + "\n"}, {}},
      {"split_without_pauses", "diskcarve", {"--no-pause", "../roms/" + image_name}, "work", "", false, 0,
       {{"roms", after::split}}, "", {"Starting files.\n.FDS FILE    4b", "Starting files.\n.FDS FILE 10027", "Sides 2\n"},
       {"Press any key", "files..FDS"}},
      {"split_at_the_prompt", "diskcarve", {}, "roms", image_name + "\n", false, 0, {{"roms", after::split}},
       "", {fixture::carve_banner + "HEADER\n"}, {}},
      {"split_of_a_missing_image_writes_nothing", "diskcarve", {"../roms/none.fds"}, "work", "", false, 1, {}, "",
       {"Error opening file.../roms/none.fds\n Correct spelling?\n" + pause_text}, {}},
      {"split_of_an_image_in_a_missing_folder_writes_nothing", "diskcarve", {"../nowhere/x.fds"}, "work", "", false, 1,
       {}, "", {"Error opening file.../nowhere/x.fds\n"}, {}},
      {"split_given_a_folder_writes_nothing", "diskcarve", {"../roms"}, "work", "", false, 1, {}, "",
       {"Error opening file.../roms\n"}, {}},
      {"help", "diskcarve", {"--help"}, "roms", "", false, 0, {}, "",
       {"Usage: diskcarve [--no-pause] [IMAGE]\n", "130 Ctrl-C.\n"}, {"Press any key", "Diskcarve, version"}},
      {"help_without_pauses", "diskcarve", {"--no-pause", "--help"}, "roms", "", false, 0, {}, "",
       {"Usage: diskcarve"}, {"Press any key"}},
      {"version", "diskcarve", {"--version"}, "roms", "", false, 0, {}, "", {"diskcarve 2.0.0\n"}, {"Press any key"}},
      {"unknown_option", "diskcarve", {"--bogus", image_name}, "roms", "", false, 2, {}, "",
       {"diskcarve: unknown option '--bogus'\n" + try_carve + pause_text}, {"Diskcarve, version"}},
      {"unknown_option_without_pauses", "diskcarve", {"-x", "--no-pause"}, "roms", "", false, 2, {}, "",
       {"diskcarve: unknown option '-x'\n" + try_carve}, {"Press any key"}},
      {"two_images", "diskcarve", {image_name, "b.fds"}, "roms", "", false, 2, {}, "",
       {"diskcarve: one image at most, but 'b.fds' is given too\n" + try_carve + pause_text}, {}},
      {"help_with_an_image", "diskcarve", {"--help", image_name}, "roms", "", false, 2, {}, "",
       {"diskcarve: --help takes no name, but '" + image_name + "' is given\n" + try_carve}, {"Usage"}},
      {"a_name_after_the_options_end", "diskcarve", {"--", "-odd.fds"}, "roms", "", false, 0, {{"roms", after::split}},
       "", {fixture::carve_banner + "-odd.fds\n"}, {}},

      {"merge_given_an_output_in_another_folder", "diskweave", {"../out/new game.fds"}, "roms", "", true, 0,
       {{"out", after::merged}}, "new game.fds", {fixture::weave_banner + "../out/new game.fds\n", fixture::weave_success},
       {"quorl.tmp"}},
      {"merge_given_an_output_reads_no_answer", "diskweave", {"new.fds"}, "roms", "other.fds\n", true, 0,
       {{"roms", after::merged}}, "new.fds", {fixture::weave_banner + "new.fds\n"}, {"other.fds"}},
      {"merge_given_the_list", "diskweave", {"../roms/filelist.txt"}, "work", "new.fds\n", true, 0,
       {{"roms", after::merged}}, "new.fds", {fixture::weave_banner + fixture::weave_success}, {}},
      {"merge_given_the_list_by_its_full_path", "diskweave", {"--no-pause", "{roms}/filelist.txt"}, "work",
       "new.fds\n", true, 0, {{"roms", after::merged}}, "new.fds", {"Program files merged successfully.\n"},
       {"Press any key"}},
      {"merge_given_the_folder", "diskweave", {"../roms"}, "work", "new.fds\n", true, 0, {{"roms", after::merged}},
       "new.fds", {fixture::weave_banner + fixture::weave_success}, {}},
      {"merge_given_an_output_in_a_folder_without_a_list", "diskweave", {"new.fds"}, "work", "", true, 1, {}, "",
       {"Error opening filelist.txt.\n"}, {}},
      {"merge_given_the_list_of_a_missing_folder", "diskweave", {"../nowhere/filelist.txt"}, "work", "new.fds\n", true,
       1, {}, "", {"ERROR! The folder ../nowhere/ cannot be opened.\n" + pause_text}, {"Diskweave, version"}},
      {"merge_help", "diskweave", {"--help"}, "roms", "", true, 0, {}, "",
       {"Usage: diskweave [--no-pause] [--from ORIGINAL] [OUTPUT | LIST | FOLDER]\n"}, {"Press any key"}},
      {"merge_version", "diskweave", {"--version"}, "roms", "", true, 0, {}, "", {"diskweave 2.0.0\n"}, {}},
      {"merge_two_names", "diskweave", {"a.fds", "b.fds"}, "roms", "", true, 2, {}, "",
       {"diskweave: one name at most, but 'b.fds' is given too\n" + try_weave + pause_text}, {}},
      {"merge_version_with_a_name", "diskweave", {"--version", "a.fds"}, "roms", "", true, 2, {}, "",
       {"diskweave: --version takes no name, but 'a.fds' is given\n" + try_weave}, {"2.0.0"}},
  };
}

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A full path as the program takes it: under wine, on drive Z:.
std::string full_path(const std::string& path) {
  return fixture::windows_programs() ? fixture::windows_path(path) : path;
}

std::string with_roms(std::string text, const std::string& roms) {
  const std::string mark = "{roms}";
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
    // The Windows programs show the name as given, which wine gives them
    // with its separators as they were.
    text.replace(at, mark.size(), full_path(roms));
  }
  return text;
}

TEST(ArgumentsProgram, EachFormWorksInItsFolderAndWritesOnlyWhereItShould) {
  const bytes image = fixture::image(fixture::sample_sides(), true);
  // What a split at the prompt, in the image's folder, leaves there.
  folder_files split_files;
  {
    const auto reference = fixture::test_folder();
    reference.write(image_name, image);
    ASSERT_EQ(reference.run(fixture::program("diskcarve"), image_name + "\n").status, 0);
    split_files = reference.files();
  }
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    const auto top = fixture::test_folder();
    std::map<std::string, fixture::scratch_folder> folders;
    for (const auto& name : folder_names) folders.emplace(name, fixture::scratch_folder(top.path(), name));
    const auto& roms = folders.at("roms");
    roms.write(image_name, image);
    roms.write("-odd.fds", image);
    // The image that a missing folder's name ends in, in the folder the
    // program starts in: never split in its stead.
    folders.at("work").write("x.fds", image);
    if (c.list_in_roms) {
      ASSERT_EQ(roms.run(fixture::program("diskcarve"), image_name + "\n").status, 0);
    }
    std::map<std::string, folder_files> before;
    for (const auto& [name, folder] : folders) before[name] = folder.files();

    std::string command = fixture::program(c.program);
    for (const auto& argument : c.arguments) {
      command += ' ';
      command += shell_quoted(with_roms(argument, roms.path()));
    }
    const auto result = folders.at(c.started_in).run(command, c.input);

    EXPECT_EQ(result.status, c.status) << result.console;
    std::size_t at = 0;
    for (const auto& line : c.console_holds) {
      const auto found = result.console.find(with_roms(line, roms.path()), at);
      EXPECT_NE(found, std::string::npos) << "lacks, in order: " << line << "\n" << result.console;
      if (found != std::string::npos) at = found + 1;
    }
    for (const auto& text : c.console_lacks) {
      EXPECT_EQ(result.console.find(text), std::string::npos) << "holds " << text << "\n" << result.console;
    }
    for (const auto& [name, folder] : folders) {
      SCOPED_TRACE(name);
      const auto kind = c.folders.count(name) ? c.folders.at(name) : after::as_before;
      folder_files expected = before[name];
      if (kind == after::split) {
        expected = split_files;
        expected["-odd.fds"] = image;
      }
      if (kind == after::merged) expected[c.merged_name] = image;
      fixture::expect_same_files(folder.files(), expected);
    }
  }
}

}  // namespace

// The command line of either program turned into a run's settings: what it
// does (a run, the usage text, the version, or a complaint about the
// arguments), the name given on it, the folder the run works in, and
// whether its pauses wait.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

// A name given on the command line: as the user wrote it, which the
// messages show, and as the run reaches it from the folder it works in.
struct given_name {
  std::string shown;
  std::string in_folder;
};

// The splitter takes the image to split; the merger the image to write,
// or the list or folder to merge.
enum class program_kind { splitter, merger };

enum class action { run, help, version, wrong_arguments };

struct settings {
  action what = action::run;
  // The name that the run takes instead of reading it at the prompt, as
  // given; nothing when the prompt asks for it.
  std::optional<std::string> name;
  // The folder the run works in: the image's for the splitter, the list's
  // or the folder given for the merger. Empty: the current folder.
  std::string folder;
  // The folder as the messages name it: as the user wrote it.
  std::string folder_shown;
  // The given name as it is reached from `folder`.
  std::string name_in_folder;
  bool no_pause = false;
  // For wrong arguments: the line that names the problem.
  std::string problem;
};

// The settings of `arguments` (the program's name left out); `is_folder`
// tells a folder given to the merger from an output.
settings settings_of(program_kind kind, std::string_view program_name, const std::vector<std::string>& arguments,
                     bool (*is_folder)(const std::string& name));

// The usage text of --help, and the line of --version.
std::string usage(program_kind kind, std::string_view program_name);
std::string version_line(std::string_view program_name);

// Where the manual is, as the usage text's last line says it.
std::string manual_line(std::string_view program_name);

}  // namespace command_line

// The command line of either program: what it asks for (a run, the usage
// text, the version, or a complaint about the arguments), the folder the
// run works in, and the settings the run is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "front_door/settings.h"

namespace command_line {

// The splitter takes the image to split; the merger the image to write,
// or the list or folder to merge.
enum class program_kind { splitter, merger };

enum class action { run, help, version, wrong_arguments };

struct request {
  action what = action::run;
  // What the run is given; its name as it is reached from `folder`.
  program::settings settings;
  // The folder the run works in: the image's for the splitter, the list's
  // or the folder given for the merger. Empty: the current folder.
  std::string folder;
  // The folder as the messages name it: as the user wrote it.
  std::string folder_shown;
  // For wrong arguments: the line that names the problem.
  std::string problem;
};

// What `arguments` (the program's name left out) ask for; `is_folder`
// tells a folder given to the merger from an output.
request request_of(program_kind kind, std::string_view program_name, const std::vector<std::string>& arguments,
                   bool (*is_folder)(const std::string& name));

// The usage text of --help, and the line of --version.
std::string usage(program_kind kind, std::string_view program_name);
std::string version_line(std::string_view program_name);

// Where the manual is, as the usage text's last line says it.
std::string manual_line(std::string_view program_name);

}  // namespace command_line

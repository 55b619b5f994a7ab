// The command line as the system gives it, the folder that a run works in,
// and where the programs' manual is on this system.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace command_line {

// The arguments as UTF-8, the program's name left out: on Windows read
// again from the command line as UTF-16, whatever the code page.
std::vector<std::string> arguments(int argc, char** argv);

// Whether the name stands for a folder.
bool is_folder(const std::string& name);

// Makes the folder the current one; false when it cannot be entered.
bool enter_folder(const std::string& folder);

// The name as it is reached from any folder: the current folder's path
// before a name relative to it ("." is the current folder's own path);
// nothing when the system cannot tell it.
std::optional<std::string> full_name(const std::string& name);

// Whether the programs come with manual pages (man), as outside Windows;
// on Windows their guide is a text file beside them.
bool has_manual_pages();

}  // namespace command_line

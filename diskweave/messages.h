// The merger's messages for files it cannot open, create or write, which
// the exceptions list shares, and for faults of the list.
#pragma once

#include <string>

#include "front_door/answers.h"
#include "shared/list_view.h"

namespace weave {

inline void report_cannot_open(console::console& con, const std::string& name) {
  con.print("Error opening " + name + ".\n");
  con.print(" Correct spelling?\n");
}

inline void report_cannot_create(console::console& con, const std::string& name) {
  con.print("Error opening " + name + ".\n");
  con.print(" Spelling? Write-protected?\n");
}

// A name that no file can have: the platform's names are shorter.
inline void report_name_too_long(console::console& con, const std::string& name) {
  con.print("Error opening " + name + ".\n");
  con.print(" The name is longer than " + std::to_string(console::max_answer_length) + " characters.\n");
}

// The output's folder takes no new file, which the output is written to
// before it replaces the name.
inline void report_folder_refused(console::console& con, const std::string& name) {
  con.print("Error opening " + name + ".\n");
  con.print(" Is its folder write-protected?\n");
}

// What is wrong in the list where the merger reads it, with the line an
// editor shows.
void report_list_fault(console::console& con, const list::fault& wrong);

inline void report_cannot_write(console::console& con, const std::string& name) {
  con.print("ERROR! Cannot write " + name + ".\n");
  con.print(" Not enough disk space?\n");
}

}  // namespace weave

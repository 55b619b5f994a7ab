// One run at a time in a folder: a split, a merge and its pre-pass hold the
// lock of the folder whose list and dump files they read or write, from
// before they touch the first of them to after the last.
#pragma once

#include <string>
#include <string_view>

#include "front_door/files.h"
#include "platform/console.h"

namespace runs {

// What a run that must wait for the lock says, once, before it waits.
inline constexpr std::string_view waiting_for_lock = "Waiting for the split or merge that works in this folder...\n";

class folder_lock {
 public:
  // Takes the lock of the folder ("." for the current one; a folder as
  // file_names::split_path() names it). Where another run holds it, says
  // so, shows the console, and waits for it: Ctrl-C ends the wait as it
  // ends a pause. A folder that takes no lock (one that cannot be opened)
  // is worked in without it.
  folder_lock(files::file_system& fs, console::console& con, const std::string& folder = ".");
  ~folder_lock() { release(); }
  folder_lock(const folder_lock&) = delete;
  folder_lock& operator=(const folder_lock&) = delete;

  // Lets the next run in; nothing once let go.
  void release();

 private:
  files::file_system& fs_;
  files::lock_handle held_ = -1;
  bool holding_ = false;
};

}  // namespace runs

#include "front_door/folder_lock.h"

namespace runs {

folder_lock::folder_lock(files::file_system& fs, console::console& con, const std::string& folder) : fs_(fs) {
  files::lock_state state = fs_.lock_folder(folder, false, held_);
  if (state == files::lock_state::busy) {
    con.print(waiting_for_lock);
    // failed() shows what was printed: a run that waits is never a silent one.
    con.failed();
    state = fs_.lock_folder(folder, true, held_);
  }
  holding_ = state == files::lock_state::held;
}

void folder_lock::release() {
  if (holding_) fs_.unlock_folder(held_);
  holding_ = false;
}

}  // namespace runs

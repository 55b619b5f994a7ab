#include "platform/program_run.h"

#include "platform/exit_status.h"

namespace program {

int run_to_end(run_function run, files::file_system& fs, console::console& con) {
  int status = exit_status::failed;
  try {
    status = run(fs, con);
  } catch (...) {
    // The runs raise nothing themselves: whatever comes here is the standard
    // library out of memory (std::bad_alloc, a size past what it can hold).
    con.print("ERROR! Not enough memory.\n");
    con.wait();
    status = exit_status::failed;
  }
  if (con.failed() && status == exit_status::ok) status = exit_status::failed;
  return status;
}

int run_on_this_system(run_function run) {
  files::real_file_system fs;
  console::real_console con;
  return run_to_end(run, fs, con);
}

}  // namespace program

#include "front_door/program_run.h"

#include "front_door/answers.h"
#include "platform/command_line.h"
#include "platform/exit_status.h"

namespace program {

namespace {

// The console of a run given --no-pause: no pause waits or shows its line.
// A line that the pause's line would have ended is ended where it stood,
// so that the next line begins a line of its own.
class without_pauses final : public console::console {
  using shown_console = ::console::console;

 public:
  explicit without_pauses(shown_console& con) : con_(con) {}
  void print(std::string_view text) override {
    if (text.empty()) return;
    con_.print(text);
    line_open_ = text.back() != '\n';
  }
  void wait() override {
    if (line_open_) print("\n");
  }
  std::optional<std::string> read_answer() override { return con_.read_answer(); }
  bool failed() override { return con_.failed(); }

 private:
  shown_console& con_;
  bool line_open_ = false;
};

}  // namespace

int run_to_end(const run_function& run, files::file_system& fs, console::console& con) {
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

int run_as_requested(const description& program, const command_line::request& request, files::file_system& fs,
                     console::console& con) {
  without_pauses unpaused(con);
  console::console& run_console = request.settings.no_pause ? static_cast<console::console&>(unpaused) : con;
  switch (request.what) {
    case command_line::action::help:
      con.print(command_line::usage(program.kind, program.name));
      return con.failed() ? exit_status::failed : exit_status::ok;
    case command_line::action::version:
      con.print(command_line::version_line(program.name));
      return con.failed() ? exit_status::failed : exit_status::ok;
    case command_line::action::wrong_arguments:
      run_console.print(request.problem + "\n");
      run_console.print("Try '" + std::string(program.name) + " --help'.\n");
      run_console.wait();
      return exit_status::wrong_arguments;
    case command_line::action::run:
      break;
  }
  return run_to_end([&](files::file_system& f, console::console& c) { return program.run(f, c, request.settings); },
                    fs, run_console);
}

int run_on_this_system(const description& program, int argc, char** argv) {
  command_line::request request =
      command_line::request_of(program.kind, program.name, command_line::arguments(argc, argv), command_line::is_folder);
  files::real_file_system fs;
  console::real_console con(console::answer_from);
  // The image given with --from is named from the folder the run starts in.
  if (request.settings.from && !request.folder.empty()) {
    if (const auto full = command_line::full_name(request.settings.from->shown)) request.settings.from->in_folder = *full;
  }
  if (request.what == command_line::action::run && !request.folder.empty() &&
      !command_line::enter_folder(request.folder)) {
    if (program.kind == command_line::program_kind::merger) {
      // Merging the current folder instead would write the wrong image.
      con.print("ERROR! The folder " + request.folder_shown + " cannot be opened.\n");
      if (!request.settings.no_pause) con.wait();
      return exit_status::failed;
    }
    // An image whose folder cannot be entered cannot be opened either: the
    // split says so, as for a typed name.
    request.folder.clear();
    if (request.settings.name) request.settings.name->in_folder = request.settings.name->shown;
  }
  return run_as_requested(program, request, fs, con);
}

}  // namespace program

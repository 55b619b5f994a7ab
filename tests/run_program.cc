#include "tests/run_program.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string_view>

#include "tests/e2e.h"
#include "tests/image_builder.h"

namespace fixture {

namespace fs = std::filesystem;

namespace {

bytes read_file(const fs::path& path) {
  // A file that cannot be opened reads as empty, with no error.
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  // A single quote closes the quoting, is added escaped, and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Wine 8, under parallel load, now and then fails to start a Windows
// process at all: it cannot map the page that every process shares
// (KUSER_SHARED_DATA; status c0000018, conflicting addresses) and ends
// with status 1 before the program's main, silent under WINEDEBUG=-all.
// tests/windows.sh lets wine say so (err+virtual); no Windows does this.
constexpr std::string_view wine_start_failure =
    "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data";
constexpr int wine_start_tries = 5;

bool wine_could_not_start(const std::string& console) {
  return std::getenv("FDS_PROGRAM_RUNNER") && console.starts_with(wine_start_failure);
}

}  // namespace

scratch_folder::scratch_folder(const std::string& root, const std::string& name) : path_(root + "/" + name) {
  fs::remove_all(path_);
  fs::create_directories(path_);
}

void scratch_folder::write(const std::string& name, const bytes& data) const {
  if (!write_file(path_ + "/" + name, data)) throw std::runtime_error("cannot write " + name);
}

void scratch_folder::write(const std::string& name, const std::string& data) const {
  write(name, bytes(data.begin(), data.end()));
}

folder_files scratch_folder::files() const {
  folder_files out;
  for (const auto& entry : fs::directory_iterator(path_)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (name.rfind(".run-", 0) == 0) continue;
    if (name == windows_lock_file && windows_programs()) continue;
    out[name] = read_file(entry.path());
  }
  return out;
}

std::string as_linux_console(std::string text) {
  // Takes both spellings of the prompt and an optional line end, so that the replacement leaves
  // exactly one.
  static const std::regex pause_prompt("Press any key to continue( \\. \\. \\.|\\.\\.\\.) ?(\r?\n)?");
  text = std::regex_replace(text, std::regex("\r\n"), "\n");
  return std::regex_replace(text, pause_prompt, "Press any key to continue . . . \n");
}

// The run's input and console stand beside the folder, not in it: a test
// may make the folder read-only, which only root writes through.
run_result scratch_folder::run(const std::string& command_line, const std::string& input) const {
  const fs::path in = path_ + ".run-input";
  const fs::path out = path_ + ".run-output";
  if (!write_file(in.string(), bytes(input.begin(), input.end()))) throw std::runtime_error("cannot write " + in.string());
  const std::string command =
      "cd " + quoted(path_) + " && " + command_line + " < " + quoted(in.string()) + " > " + quoted(out.string()) + " 2>&1";
  run_result result;
  for (int tries = 1;; ++tries) {
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const bytes console = read_file(out);
    result.raw_console.assign(console.begin(), console.end());
    // Wine itself, not the program, failed: the program never started, so
    // the same run is made again.
    if (result.status == 0 || !wine_could_not_start(result.raw_console) || tries == wine_start_tries) break;
    std::fprintf(stderr, "wine could not start the program (try %d of %d), run again: %s\n", tries, wine_start_tries,
                 command_line.c_str());
  }
  result.console = std::getenv("FDS_PROGRAM_RUNNER") ? as_linux_console(result.raw_console) : result.raw_console;
  fs::remove(in);
  fs::remove(out);
  return result;
}

}  // namespace fixture

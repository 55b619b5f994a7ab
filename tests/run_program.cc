#include "tests/run_program.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include "tests/e2e.h"
#include "tests/image_builder.h"

namespace fixture {

namespace fs = std::filesystem;

namespace {

bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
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
  const int raw = std::system(command.c_str());
  run_result result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const bytes console = read_file(out);
  result.raw_console.assign(console.begin(), console.end());
  result.console = std::getenv("FDS_PROGRAM_RUNNER") ? as_linux_console(result.raw_console) : result.raw_console;
  fs::remove(in);
  fs::remove(out);
  return result;
}

}  // namespace fixture

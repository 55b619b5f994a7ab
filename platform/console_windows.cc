// The console on Windows. Text is UTF-8 inside the programs: a console is
// written and read through its wide API, so that names in any script show
// and arrive as typed; pipes and files get and give bytes. The pause is
// pause_windows.cc's.
#include "platform/console_windows.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/windows_text.h"

namespace console {

namespace windows {

namespace {

// What has been printed and not yet shown.
std::string pending;
// Whether any text could not be shown.
bool show_failed = false;

}  // namespace

HANDLE standard(DWORD which) { return GetStdHandle(which); }

bool is_console(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

void show(std::string_view text) {
  if (text.empty()) return;
  const HANDLE out = standard(STD_OUTPUT_HANDLE);
  if (is_console(out)) {
    const std::wstring wide = windows_text::shown(text, GetConsoleOutputCP());
    DWORD written = 0;
    if (!WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) show_failed = true;
  } else {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written) show_failed = true;
  }
}

void flush() {
  show(pending);
  pending.clear();
}

void add(std::string_view text) {
  pending += text;
  // Shown in pieces where nobody waits for it.
  if (pending.size() >= (1 << 16) && !is_console(standard(STD_OUTPUT_HANDLE))) flush();
}

BOOL WINAPI end_at_wait(DWORD event) {
  if (event <= CTRL_SHUTDOWN_EVENT) show("\n");  // the line ends, as elsewhere
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      _exit(exit_status::interrupted);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      _exit(exit_status::hung_up);
    default:
      return FALSE;
  }
}

}  // namespace windows

namespace {

using namespace windows;

// The characters of a console line as UTF-8, one at a time; Ctrl-Z ends the
// input, as the console's own end of file.
class console_line_source {
 public:
  explicit console_line_source(const console_read& read) : read_(read) {}

  std::optional<char> next() {
    while (at_ == line_.size()) {
      if (ended_ || !read_line()) return std::nullopt;
    }
    return line_[at_++];
  }
  bool interrupted() const { return interrupted_; }

 private:
  bool read_line() {
    wchar_t buffer[512];
    DWORD got = 0;
    SetLastError(ERROR_SUCCESS);
    const BOOL read = read_(buffer, static_cast<DWORD>(std::size(buffer)), &got);
    // Ctrl-C or Ctrl-Break at the prompt: the read comes back aborted or
    // empty. It is no end of input.
    if ((!read && GetLastError() == ERROR_OPERATION_ABORTED) || (read && got == 0)) {
      interrupted_ = true;
      return false;
    }
    if (!read) return false;
    std::wstring_view text(buffer, got);
    if (const auto end = text.find(L'\x1a'); end != std::wstring_view::npos) {
      text = text.substr(0, end);
      ended_ = true;
    }
    line_ = windows_text::utf8(text);
    at_ = 0;
    return !line_.empty() || !ended_;
  }

  const console_read& read_;
  std::string line_;
  std::size_t at_ = 0;
  bool ended_ = false;
  bool interrupted_ = false;
};

}  // namespace

namespace windows {

console_answer read_console_answer(const console_read& read, answer_reader reader) {
  console_line_source source(read);
  console_answer answer;
  answer.text = reader([&] { return source.next(); });
  answer.interrupted = source.interrupted();
  if (answer.interrupted) answer.text.reset();
  return answer;
}

}  // namespace windows

real_console::real_console(answer_reader reader) : reader_(reader) {}

real_console::~real_console() { flush(); }

void real_console::print(std::string_view text) { add(text); }

bool real_console::failed() {
  flush();
  return show_failed;
}

bool names_come_as_shell_words() { return false; }

// Names come as they stand here: no ~/ is read.
std::string home_folder() { return ""; }

std::optional<std::string> real_console::read_answer() {
  flush();
  const HANDLE in = standard(STD_INPUT_HANDLE);
  if (is_console(in)) {
    const control_events_end_the_run ended;
    const auto answer = read_console_answer(
        [&](wchar_t* buffer, DWORD size, DWORD* got) { return ReadConsoleW(in, buffer, size, got, nullptr); }, reader_);
    if (answer.interrupted) _exit(exit_status::interrupted);  // the handler may not have ended the run yet
    return answer.text;
  }
  // Piped bytes: UTF-8 where they form it, else the console's input code
  // page, which is what cmd's own echo writes.
  auto answer = reader_([]() -> std::optional<char> {
    const int c = std::getchar();
    if (c == EOF) return std::nullopt;
    return static_cast<char>(c);
  });
  if (answer) *answer = windows_text::as_utf8(*answer, GetConsoleCP());
  return answer;
}

}  // namespace console

// The console on Windows. Text is UTF-8 inside the programs: a console is
// written and read through its wide API, so that names in any script show
// and arrive as typed; pipes and files get and give bytes. The pause is the
// programs' own, with the command interpreter's prompt: one key press on a
// console, none elsewhere; Ctrl-C, Ctrl-Break and a closed window end the
// run there.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared/console.h"
#include "shared/exit_status.h"
#include "shared/windows_text.h"

namespace console {

namespace {

// What has been printed and not yet shown.
std::string pending;
// Shown in pieces of about this size where nobody waits for it.
constexpr std::size_t flush_size = 1 << 16;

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
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

void flush() {
  show(pending);
  pending.clear();
}

// While the run waits: Ctrl-C and Ctrl-Break end it with 130, a closed
// window, a logoff or a shutdown with 129, as the signals do elsewhere.
// The files already hold the run's work.
BOOL WINAPI end_at_wait(DWORD event) {
  if (event <= CTRL_SHUTDOWN_EVENT) show("\n");  // the pause's line ends, as elsewhere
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

// The handler for as long as the run waits; the default behaviour stays
// everywhere else.
class control_events_end_the_run {
 public:
  control_events_end_the_run() { SetConsoleCtrlHandler(end_at_wait, TRUE); }
  ~control_events_end_the_run() { SetConsoleCtrlHandler(end_at_wait, FALSE); }
};

bool is_modifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// One key pressed: a key-down event of a key that is no modifier.
void read_one_key(HANDLE in) {
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got)) _exit(exit_status::hung_up);  // the console is gone
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      return;
    }
  }
}

// The characters of a console line as UTF-8, one at a time; Ctrl-Z ends the
// input, as the console's own end of file.
class console_line_source {
 public:
  explicit console_line_source(HANDLE in) : in_(in) {}

  std::optional<char> next() {
    while (at_ == line_.size()) {
      if (ended_ || !read_line()) return std::nullopt;
    }
    return line_[at_++];
  }

 private:
  bool read_line() {
    wchar_t buffer[512];
    DWORD got = 0;
    SetLastError(ERROR_SUCCESS);
    const BOOL read = ReadConsoleW(in_, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr);
    // Ctrl-C or Ctrl-Break at the prompt: the read comes back empty while
    // the handler ends the run; it is no end of input.
    if ((!read && GetLastError() == ERROR_OPERATION_ABORTED) || (read && got == 0)) _exit(exit_status::interrupted);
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

  HANDLE in_;
  std::string line_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

}  // namespace

real_console::real_console() = default;

real_console::~real_console() { flush(); }

void real_console::print(std::string_view text) {
  pending += text;
  if (pending.size() >= flush_size && !is_console(standard(STD_OUTPUT_HANDLE))) flush();
}

std::optional<std::string> real_console::read_word() {
  flush();
  const HANDLE in = standard(STD_INPUT_HANDLE);
  if (is_console(in)) {
    const control_events_end_the_run ended;
    console_line_source source(in);
    return read_word_from([&] { return source.next(); });
  }
  // Piped bytes: UTF-8 where they form it, else the console's input code
  // page, which is what cmd's own echo writes.
  auto word = read_word_from([]() -> std::optional<char> {
    const int c = std::getchar();
    if (c == EOF) return std::nullopt;
    return static_cast<char>(c);
  });
  if (word) *word = windows_text::as_utf8(*word, GetConsoleCP());
  return word;
}

void real_console::wait() {
  flush();
  const HANDLE in = standard(STD_INPUT_HANDLE);
  if (!is_console(in)) {
    show(std::string(pause_prompt) + "\n");
    return;
  }
  const control_events_end_the_run ended;
  show(pause_prompt);
  read_one_key(in);
  show("\n");
}

}  // namespace console

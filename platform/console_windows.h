// What the console and the pause share on Windows.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace console::windows {

HANDLE standard(DWORD which);
bool is_console(HANDLE handle);
// Shows text at once: through WriteConsoleW on a console, as bytes elsewhere.
void show(std::string_view text);
// Adds text to what is shown at the next flush(); flush() shows it.
void add(std::string_view text);
void flush();

// What the prompt reads a console line with: ReadConsoleW, or a stand-in.
using console_read = std::function<BOOL(wchar_t* buffer, DWORD size, DWORD* got)>;

// The answer typed at the console, as `reader` reads it, or nothing at
// the end of input. Interrupted when the read came back with Ctrl-C or
// Ctrl-Break instead of a line: that is no end of input.
struct console_answer {
  std::optional<std::string> text;
  bool interrupted = false;
};
console_answer read_console_answer(const console_read& read, answer_reader reader);

// While the run waits: Ctrl-C and Ctrl-Break end it with 130, a closed
// window, a logoff or a shutdown with 129, as the signals do elsewhere.
// The files already hold the run's work.
BOOL WINAPI end_at_wait(DWORD event);

// The handler for as long as the run waits; the default behaviour stays
// everywhere else.
class control_events_end_the_run {
 public:
  control_events_end_the_run() { SetConsoleCtrlHandler(end_at_wait, TRUE); }
  ~control_events_end_the_run() { SetConsoleCtrlHandler(end_at_wait, FALSE); }
};

}  // namespace console::windows

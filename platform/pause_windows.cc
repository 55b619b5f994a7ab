// The pause on Windows, the programs' own with the command interpreter's
// prompt: on a console it waits for one key press, and Ctrl-C, Ctrl-Break
// or a closed window end the run there; elsewhere it only shows its prompt.
#include <string>

#include "platform/console.h"
#include "platform/console_windows.h"
#include "platform/exit_status.h"

namespace console {

namespace {

using namespace windows;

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

}  // namespace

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

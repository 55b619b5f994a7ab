// The Windows prompt's read of a console line, given what ReadConsoleW
// gives back for a line, Ctrl-Z and Ctrl-C. Under wine the read never comes
// back with Ctrl-C (the control handler alone ends the run), so it is
// given here as Windows gives it. Prints each case that fails; status 1
// when one does. Run by windows_console_test.cc.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "front_door/answers.h"
#include "platform/console_windows.h"

namespace {

struct read_result {
  BOOL read;
  DWORD error;  // when the read fails
  std::wstring text;
};

// Gives the results one per read, then fails as a closed console does.
console::windows::console_read reads(std::vector<read_result> results) {
  return [results, next = std::size_t{0}](wchar_t* buffer, DWORD size, DWORD* got) mutable -> BOOL {
    const read_result r = next < results.size() ? results[next++] : read_result{FALSE, ERROR_INVALID_HANDLE, L""};
    if (!r.read) {
      SetLastError(r.error);
      return FALSE;
    }
    const std::size_t count = std::min<std::size_t>(r.text.size(), size);
    r.text.copy(buffer, count);
    *got = static_cast<DWORD>(count);
    return TRUE;
  };
}

}  // namespace

int main() {
  const read_result ctrl_c{FALSE, ERROR_OPERATION_ABORTED, L""};  // as Windows 8 and later give it
  const read_result ctrl_c_empty{TRUE, 0, L""};                     // as earlier consoles give it
  const struct {
    const char* name;
    std::vector<read_result> results;
    std::optional<std::string> text;
    bool interrupted;
  } cases[] = {
      {"a line", {{TRUE, 0, L"  new.fds\r\n"}}, "new.fds", false},
      {"a line in two reads", {{TRUE, 0, L"new"}, {TRUE, 0, L".fds\r\n"}}, "new.fds", false},
      {"Ctrl-Z", {{TRUE, 0, L"\x1a\r\n"}}, std::nullopt, false},
      {"the console gone", {}, std::nullopt, false},
      {"Ctrl-C", {ctrl_c}, std::nullopt, true},
      {"Ctrl-C, an empty read", {ctrl_c_empty}, std::nullopt, true},
      {"Ctrl-C after a part of the line", {{TRUE, 0, L"new"}, ctrl_c}, std::nullopt, true},
      {"Ctrl-C after blank lines", {{TRUE, 0, L"\r\n"}, ctrl_c_empty}, std::nullopt, true},
  };
  int status = 0;
  for (const auto& c : cases) {
    const auto answer = console::windows::read_console_answer(reads(c.results), console::answer_from);
    if (answer.text != c.text || answer.interrupted != c.interrupted) {
      std::printf("%s: answer %s, %s\n", c.name, answer.text ? ("\"" + *answer.text + "\"").c_str() : "none",
                  answer.interrupted ? "interrupted" : "not interrupted");
      status = 1;
    }
  }
  return status;
}

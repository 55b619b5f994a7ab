// The pause outside Windows. On a terminal: the key taken unechoed, all the
// bytes of one key press taken as one, and the terminal left as found
// however the run ends there (Ctrl-C, SIGTERM, SIGHUP, the terminal gone);
// Ctrl-Z hands the shell its mode back. Elsewhere the prompt only.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/console.h"
#include "platform/exit_status.h"

namespace console {

namespace {

// The terminal's mode as the pause found it, put back however the run ends
// while the pause has it changed, and the mode in which the pause takes
// its key.
termios found_mode;
termios key_mode;
volatile std::sig_atomic_t mode_changed = 0;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int signal_count = sizeof ending_signals / sizeof ending_signals[0];

// The terminal as the pause found it, and the prompt's line ended.
void leave_terminal() {
  if (mode_changed) tcsetattr(STDIN_FILENO, TCSANOW, &found_mode);
  [[maybe_unused]] const auto ended_line = write(STDOUT_FILENO, "\n", 1);
}

// A signal that ends the run at a pause ends it as the signal itself, once
// the terminal is left as found: a shell then sees an interrupted program
// (and stops a loop after Ctrl-C), with 128 and the signal's number as the
// status it shows (130 for Ctrl-C). SIGQUIT ends it with that status
// without the core dump that its own ending would leave in the folder.
extern "C" void end_at_pause(int signal) {
  leave_terminal();
  if (signal == SIGQUIT) _exit(exit_status::ended_by_signal(signal));
  struct sigaction ending {};
  ending.sa_handler = SIG_DFL;
  sigemptyset(&ending.sa_mask);
  sigaction(signal, &ending, nullptr);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal);
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  raise(signal);
  _exit(exit_status::ended_by_signal(signal));  // had the signal not ended it
}

// A terminal that went away ends the run as SIGHUP would, with its status.
[[noreturn]] void end_for_lost_terminal() {
  leave_terminal();
  _exit(exit_status::hung_up);
}

// Ctrl-Z at a pause: the shell gets the terminal in the mode it left it,
// and the pause, once continued, takes its one key again.
extern "C" void suspend_at_pause(int) {
  const int saved_errno = errno;
  if (mode_changed) tcsetattr(STDIN_FILENO, TCSANOW, &found_mode);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction caught;
  sigaction(SIGTSTP, &stop, &caught);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stopped here until continued
  sigaction(SIGTSTP, &caught, nullptr);
  if (mode_changed) {
    tcsetattr(STDIN_FILENO, TCSANOW, &key_mode);
    [[maybe_unused]] const auto shown = write(STDOUT_FILENO, pause_prompt.data(), pause_prompt.size());
  }
  errno = saved_errno;
}

// Catches the signals that end or suspend a run, except those that the
// caller ignores.
class signals_caught {
 public:
  signals_caught() {
    for (int i = 0; i < signal_count; ++i) catch_signal(ending_signals[i], end_at_pause, previous_[i]);
    catch_signal(SIGTSTP, suspend_at_pause, previous_[signal_count]);
  }
  ~signals_caught() {
    for (int i = 0; i < signal_count; ++i) sigaction(ending_signals[i], &previous_[i], nullptr);
    sigaction(SIGTSTP, &previous_[signal_count], nullptr);
  }

 private:
  static void catch_signal(int signal, void (*handler)(int), struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
  }

  struct sigaction previous_[signal_count + 1];
};

// How long the rest of one key's bytes (an arrow sends ESC [ A) may take to
// follow its first byte.
constexpr int rest_of_key_ms = 30;

// Reads one key press: its first bytes, then whatever follows at once.
// A terminal that an earlier program left in non-blocking mode is waited
// for (EAGAIN is no key and no lost terminal).
// A terminal that goes away (its window closed while the shell lives on,
// so that no SIGHUP comes) ends the run as SIGHUP would; the rest of a
// key's bytes is no wait for the user, so an error there only ends the key.
void read_one_key() {
  char chunk[64];
  ssize_t got;
  for (;;) {
    got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
    // A terminal left in non-blocking mode: the key is waited for.
    if (errno != EINTR) {
      pollfd input{STDIN_FILENO, POLLIN, 0};
      poll(&input, 1, -1);
    }
  }
  if (got <= 0) end_for_lost_terminal();
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (poll(&input, 1, rest_of_key_ms) > 0 && (input.revents & POLLIN)) {
    if (read(STDIN_FILENO, chunk, sizeof chunk) <= 0) break;
  }
}

}  // namespace

// What the run printed is shown first, before the pause looks at the
// terminal: a terminal gone by then ends the run, however long the showing
// took. Outside a terminal the pause only shows its prompt. On a terminal
// the key is taken unechoed; the mode is changed before the prompt shows,
// so a key pressed as soon as it appears is not echoed either.
void real_console::wait() {
  std::fflush(stdout);
  if (tcgetattr(STDIN_FILENO, &found_mode) != 0) {
    // A terminal already gone (EIO) ends the run here; anything else that
    // is no terminal (ENOTTY: a pipe, a file) does not wait.
    if (errno == EIO) end_for_lost_terminal();
    print(pause_prompt);
    std::fflush(stdout);
    print("\n");
    return;
  }
  const signals_caught caught;
  key_mode = found_mode;
  key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_mode.c_cc[VMIN] = 1;
  key_mode.c_cc[VTIME] = 0;
  mode_changed = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &key_mode);
  print(pause_prompt);
  std::fflush(stdout);
  read_one_key();
  tcsetattr(STDIN_FILENO, TCSANOW, &found_mode);
  mode_changed = 0;
  print("\n");
}

}  // namespace console

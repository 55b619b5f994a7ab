// A built program run as a user runs it: on a pseudo-terminal of its own
// (or over pipes, as a front end drives it), with keys sent while it runs.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>

namespace fixture {

class terminal_session {
 public:
  // under_leader: on a terminal of its own, run in the foreground process
  // group by a session leader that ignores SIGHUP, as a shell runs it; the
  // session's exit status is the program's.
  // terminal_input_only: standard input a terminal, the output a pipe.
  // terminal_input_under_leader: both, as `program | tee log` runs in a
  // terminal window.
  // terminal_non_blocking: on a terminal of its own that an earlier program
  // left in non-blocking mode (O_NONBLOCK), before the program starts.
  enum class over {
    terminal,
    pipes,
    terminal_under_leader,
    terminal_input_only,
    terminal_input_under_leader,
    terminal_non_blocking
  };

  // Starts the program in the folder; nothing is typed yet. The program is
  // a path, or a command for the shell ("exec", a runner, a quoted path).
  terminal_session(const std::string& folder, const std::string& program, over how = over::terminal);
  ~terminal_session();
  terminal_session(const terminal_session&) = delete;
  terminal_session& operator=(const terminal_session&) = delete;

  // Reads until the output holds `text` `times` times; false after the timeout.
  bool wait_for(const std::string& text, int times = 1, int timeout_ms = 10000);
  // True when the program prints nothing more for ms milliseconds.
  bool quiet_for(int ms);
  // Bytes typed at the keyboard (or written to the input pipe).
  void type(const std::string& keys);
  // Ends the input pipe, as a front end does after its answer.
  void close_input();
  // Closes the terminal's master side, as a closed terminal window does;
  // an output pipe stays open, to be read.
  void hang_up();
  // Makes the output pipe hold at most `bytes` (a page at least), so that
  // the program waits in its write once that much is unread.
  void limit_output(int bytes);
  // Reads nothing, until the output pipe is full: the program then waits
  // to write. False after the timeout.
  bool wait_until_output_full(int timeout_ms = 10000);
  // Bytes typed that reached the program's terminal and that it has not
  // read yet.
  int unread_input() const;
  // Stops the program (SIGSTOP) and returns once it is stopped; false
  // after the timeout. resume() continues it (SIGCONT), whether or not its
  // terminal is there still.
  bool stop();
  void resume();
  // The terminal's foreground process group.
  pid_t foreground_group() const;
  // A process's state as /proc shows it: 'T' stopped, 'S' sleeping...
  static char state(pid_t pid);
  void signal(int number);
  // The exit status, 128 + the signal's number for a program that a signal
  // ended, -1 after the timeout.
  int wait_exit(int timeout_ms = 10000);
  // The signal that ended the program, 0 when it exited (or runs yet).
  int ending_signal() const { return ending_signal_; }
  bool running();
  // Everything printed so far, the terminal's CR LF as LF.
  std::string output() const;
  // The terminal's mode now.
  termios mode() const;

 private:
  bool read_some(int timeout_ms);

  pid_t pid_ = -1;
  int input_ = -1;   // the master side, or the input pipe
  int output_ = -1;  // the master side, or the output pipe
  int terminal_ = -1;  // the program's side, kept open to read its mode
  bool under_leader_ = false;
  pid_t stopped_ = -1;
  int status_ = -1;
  int ending_signal_ = 0;
  std::string raw_;
};

// Whether two modes of a terminal are the same in every flag and character.
bool same_mode(const termios& a, const termios& b);

}  // namespace fixture

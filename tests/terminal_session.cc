/*
 * Runs one program in a child process and plays its user, over a pseudo-terminal or two pipes. The
 * constructor wires the ends together and forks; typed keys go into input_, and what comes back
 * from output_ gathers in raw_, which output() cleans up for the waiting methods to search. Output
 * is read only inside the waits, so a program can block on a full pipe between them. With a
 * leader, pid_ is the leader and the program is its child, so its signals and status come by way
 * of that process.
 */
#include "tests/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <stdexcept>

namespace fixture {

namespace {

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Counts without overlap; `part` must not be empty, or the search would stay at one place for
// ever.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// In the session's leader, on its controlling terminal: forks the program's
// process, which returns to exec in a foreground process group of its own,
// while the leader ignores SIGHUP, waits for it and ends with its status.
void run_under_leader(int terminal) {
  signal(SIGHUP, SIG_IGN);
  const pid_t program = fork();
  if (program < 0) _exit(125);
  if (program == 0) {
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);  // taking the foreground from the background
    tcsetpgrp(terminal, getpid());
    signal(SIGTTOU, SIG_DFL);
    // An ignored signal stays ignored across exec, so the SIGHUP setting inherited from the leader
    // has to be undone here.
    signal(SIGHUP, SIG_DFL);
    return;
  }
  // Parent and child both set the group, so it exists whichever of them runs first.
  setpgid(program, program);
  int raw = 0;
  while (waitpid(program, &raw, 0) < 0 && errno == EINTR) {
  }
  // A program ended by SIGINT (2) becomes a plain exit with 130, as a shell would report it.
  _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw));
}

}  // namespace

terminal_session::terminal_session(const std::string& folder, const std::string& program, over how) {
  const bool output_piped = how == over::terminal_input_only || how == over::terminal_input_under_leader;
  const bool under_leader = how == over::terminal_under_leader || how == over::terminal_input_under_leader;
  under_leader_ = under_leader;
  int child_in = -1, child_out = -1;
  if (how != over::pipes) {
    int master = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&master, &terminal_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    // A copy of the master left open in the program would keep the terminal alive after hang_up()
    // closes this one.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    input_ = output_ = master;
    child_in = child_out = terminal_;
    // The flag belongs to the open file, not the descriptor, so the program finds it on the copies
    // made by dup2.
    if (how == over::terminal_non_blocking) fcntl(terminal_, F_SETFL, fcntl(terminal_, F_GETFL) | O_NONBLOCK);
    if (output_piped) {
      int out[2];
      if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
      output_ = out[0];
      child_out = out[1];
    }
  } else {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    input_ = in[1];
    child_in = in[0];
    output_ = out[0];
    child_out = out[1];
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Only a session leader without a terminal can take one as its controlling terminal, so this
    // comes before TIOCSCTTY.
    setsid();
    if (how != over::pipes) ioctl(child_in, TIOCSCTTY, 0);
    if (under_leader) {
      close(input_);  // the leader does not exec: the master must not stay open in it
      run_under_leader(child_in);
    }
    dup2(child_in, STDIN_FILENO);
    dup2(child_out, STDOUT_FILENO);
    dup2(child_out, STDERR_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (program.find(' ') != std::string::npos) {
      execl("/bin/sh", "sh", "-c", program.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  if (how == over::pipes) close(child_in);
  // While this process held the write end, the pipe would never report the end of the output. The
  // terminal's own descriptor stays open for mode() and unread_input().
  if (how == over::pipes || output_piped) close(child_out);
  fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
}

terminal_session::~terminal_session() {
  if (running()) {
    kill(pid_, SIGKILL);
    wait_exit();
  }
  if (input_ >= 0) close(input_);
  if (output_ >= 0 && output_ != input_) close(output_);
  if (terminal_ >= 0) close(terminal_);
}

// False stands for a timeout, the end of the output and an error alike. With output_ at -1 after a
// hang-up, poll skips the entry and this just sleeps for the timeout.
bool terminal_session::read_some(int timeout_ms) {
  pollfd ready{output_, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return false;
  char chunk[4096];
  const ssize_t got = read(output_, chunk, sizeof chunk);
  if (got <= 0) return false;
  raw_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

// Counts over all the output since the start, not since the last call: the third pause is awaited
// with `times` 3.
bool terminal_session::wait_for(const std::string& text, int times, int timeout_ms) {
  const long long end = now_ms() + timeout_ms;
  while (count(output(), text) < static_cast<std::size_t>(times)) {
    const long long left = end - now_ms();
    if (left <= 0) return false;
    read_some(static_cast<int>(std::min<long long>(left, 50)));
  }
  return true;
}

bool terminal_session::quiet_for(int ms) {
  const long long end = now_ms() + ms;
  for (long long left; (left = end - now_ms()) > 0;) {
    if (read_some(static_cast<int>(left))) return false;
  }
  return true;
}

void terminal_session::type(const std::string& keys) {
  if (write(input_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("cannot type");
  }
}

void terminal_session::close_input() {
  close(input_);
  input_ = -1;
}

pid_t terminal_session::foreground_group() const { return tcgetpgrp(input_); }

char terminal_session::state(pid_t pid) {
  std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!file) return '?';
  char text[512] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  // The name in parentheses may itself hold blanks and parentheses, so the last one is sought: "42
  // (a) b) T 1" gives 'T'.
  const char* end_of_name = std::strrchr(text, ')');
  return got > 0 && end_of_name && end_of_name[1] == ' ' ? end_of_name[2] : '?';
}

void terminal_session::hang_up() {
  close(input_);
  if (output_ == input_) output_ = -1;
  input_ = -1;
}

void terminal_session::limit_output(int bytes) {
  if (fcntl(output_, F_SETPIPE_SZ, bytes) < 0) throw std::runtime_error("cannot limit the output pipe");
}

// Must not read while it waits, as that would drain the pipe. The capacity is asked for because
// the kernel may round up the size set.
bool terminal_session::wait_until_output_full(int timeout_ms) {
  const int capacity = fcntl(output_, F_GETPIPE_SZ);
  const long long end = now_ms() + timeout_ms;
  for (int unread = 0; ioctl(output_, FIONREAD, &unread) == 0 && unread < capacity;) {
    if (now_ms() > end) return false;
    usleep(2000);
  }
  return true;
}

int terminal_session::unread_input() const {
  int unread = -1;
  ioctl(terminal_, FIONREAD, &unread);
  return unread;
}

bool terminal_session::stop() {
  // Kept for resume(), since the foreground group cannot be asked for once hang_up() has closed
  // the master.
  stopped_ = under_leader_ ? foreground_group() : pid_;
  if (stopped_ <= 0 || kill(stopped_, SIGSTOP) != 0) return false;
  for (int i = 0; i < 5000; ++i) {
    if (state(stopped_) == 'T') return true;
    usleep(2000);
  }
  return false;
}

void terminal_session::resume() {
  // Without an earlier stop() nothing is sent; kill with -1 would signal every process it may
  // reach.
  if (stopped_ > 0) kill(stopped_, SIGCONT);
  stopped_ = -1;
}

void terminal_session::signal(int number) { kill(pid_, number); }

bool terminal_session::running() {
  // A child can be reaped only once, so its status is kept and later calls answer from it.
  if (status_ != -1 || pid_ < 0) return false;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) != pid_) return true;
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  ending_signal_ = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  return false;
}

int terminal_session::wait_exit(int timeout_ms) {
  const long long end = now_ms() + timeout_ms;
  while (running()) {
    if (now_ms() > end) return -1;
    // Reading on lets a program blocked on full output get to its end.
    read_some(20);
  }
  while (read_some(50)) {
  }
  return status_;
}

// Filters raw_ afresh on each call, so a sequence split between two reads comes out right once its
// rest has arrived.
std::string terminal_session::output() const {
  std::string text;
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    // A console under wine moves the cursor with escape sequences, and ends
    // its lines with CR CR LF.
    if (raw_[i] == '\x1b' && i + 1 < raw_.size() && raw_[i + 1] == '[') {
      for (i += 2; i < raw_.size() && !(raw_[i] >= 0x40 && raw_[i] <= 0x7e); ++i) {
      }
      continue;
    }
    // Drops each CR of a run that ends in LF: "a\r\r\nb" becomes "a\nb", while a CR before other
    // text stays.
    if (raw_[i] == '\r' && raw_.find_first_not_of('\r', i) < raw_.size() && raw_[raw_.find_first_not_of('\r', i)] == '\n') {
      continue;
    }
    text += raw_[i];
  }
  return text;
}

termios terminal_session::mode() const {
  termios now{};
  tcgetattr(terminal_, &now);
  return now;
}

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace fixture

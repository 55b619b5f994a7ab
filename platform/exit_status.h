#pragma once

// How a run of either program ends.
namespace exit_status {
inline constexpr int ok = 0;
inline constexpr int failed = 1;
// The command line asked for what the program does not do.
inline constexpr int wrong_arguments = 2;
// A check found what a loader or a device refuses, and nothing wrong.
inline constexpr int warnings = 3;
// The worse of two runs' statuses: a failure before warnings before done.
constexpr int worse(int a, int b) {
  const auto rank = [](int status) { return status == ok ? 0 : status == warnings ? 1 : 2; };
  return rank(b) > rank(a) ? b : a;
}
// A run ended where it waits, as the shell reports a program that a signal
// ended: 128 and the signal's number.
constexpr int ended_by_signal(int signal_number) { return 128 + signal_number; }
// The terminal went away (SIGHUP, a closed window).
inline constexpr int hung_up = ended_by_signal(1);
// Ctrl-C (SIGINT, Ctrl-Break).
inline constexpr int interrupted = ended_by_signal(2);
}  // namespace exit_status

// Times a command against its floor in pairs, the two alternating in
// turn, each after its own preparation (untimed), so that both meet the
// machine in the same state and the same load; the verdict comes from the
// median of the pairs' ratios and its range (paired_ratio.h).
//
//   bench_pairs BOUND MIN MAX SECONDS PREPARE PROGRAM PREPARE_FLOOR FLOOR
//
// Each command is a shell command ("" for no preparation). At least MIN
// pairs are run, and more until SECONDS have passed, at most MAX; then the
// range is looked at once (a look after each pair, stopping at the first
// that decides, would decide near the bound more often than its
// confidence says). It prints one line:
//   program-ms floor-ms ratio low high pairs verdict
// The time that sh takes to start, measured first, is taken off each.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/paired_ratio.h"

namespace {

// Wide, so that a row whose ratio stands at its bound says that it cannot
// tell, run after run, rather than missing in one run and not the next.
constexpr double confidence = 0.999;

// Seconds that the command took, or a negative number when it failed.
double run_timed(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

bool prepare(const std::string& command) { return command.empty() || run_timed(command) >= 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: bench_pairs BOUND MIN MAX SECONDS PREPARE PROGRAM PREPARE_FLOOR FLOOR\n");
    return 2;
  }
  const double bound = std::atof(argv[1]);
  const int least = std::atoi(argv[2]);
  const int most = std::atoi(argv[3]);
  const double seconds = std::atof(argv[4]);
  const std::string prepare_program = argv[5], program = argv[6], prepare_floor = argv[7], floor = argv[8];

  std::vector<double> shell;
  for (int i = 0; i < 21; ++i) shell.push_back(run_timed(""));
  const double shell_start = bench::median_of(shell);

  const auto started = std::chrono::steady_clock::now();
  std::vector<double> ratios, programs, floors;
  // One pair first, not counted: caches and the folders' states settle.
  for (int pair = -1; pair < most; ++pair) {
    double times[2] = {0, 0};  // the program's, the floor's
    for (int turn = 0; turn < 2; ++turn) {
      // The program first in one pair, the floor first in the next.
      const int which = (turn + (pair & 1)) % 2;
      if (!prepare(which == 0 ? prepare_program : prepare_floor)) {
        std::fprintf(stderr, "bench_pairs: the preparation failed: %s\n", which == 0 ? prepare_program.c_str() : prepare_floor.c_str());
        return 2;
      }
      const double took = run_timed(which == 0 ? program : floor);
      if (took < 0) {
        std::fprintf(stderr, "bench_pairs: the command failed: %s\n", which == 0 ? program.c_str() : floor.c_str());
        return 2;
      }
      times[which] = std::max(took - shell_start, 1e-6);
    }
    if (pair < 0) continue;
    programs.push_back(times[0]);
    floors.push_back(times[1]);
    ratios.push_back(times[0] / times[1]);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
    if (pair + 1 >= least && spent.count() > seconds) break;
  }
  const auto range = bench::median_of_ratios(ratios, confidence);
  const bench::ratio_range shown = range.value_or(bench::ratio_range{bench::median_of(ratios), 0, 0});
  std::printf("%.2f %.2f %.3f %.3f %.3f %zu %s\n", bench::median_of(programs) * 1000, bench::median_of(floors) * 1000,
              shown.median, shown.low, shown.high, ratios.size(), bench::verdict_name(bench::verdict_of(range, bound)));
  return 0;
}

/*
 * Small run functions are passed through run_to_end and run_as_requested, with files and console
 * in memory, and the status, printed text and count of pauses are checked. The first two tests
 * cover how a run ends: by an exception, or with a console that could not be written. The last
 * sends one sequence of prints and waits through the console with and without pauses and compares
 * the two texts.
 */
#include "front_door/program_run.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "tests/memory_console.h"
#include "tests/memory_files.h"

namespace {

int succeeds(files::file_system&, console::console& con) {
  con.print("done\n");
  return 0;
}

int fails(files::file_system&, console::console& con) {
  con.print("failed\n");
  return 1;
}

// Throws while an output is still open, so `out` is destroyed during the unwinding, before the
// message is printed.
int runs_out_of_memory(files::file_system& fs, console::console& con) {
  con.print("reading\n");
  auto out = fs.create("half.bin");
  if (out) out->write(std::vector<std::uint8_t>(3, 7));
  throw std::bad_alloc();
}

int asks_for_too_much(files::file_system&, console::console&) {
  std::vector<std::uint8_t> huge;
  // Going past max_size raises std::length_error, not std::bad_alloc, so a handler for the latter
  // alone would let it through.
  huge.reserve(huge.max_size() + 1);
  return 0;
}

TEST(ProgramRun, MemoryThatRunsOutEndsTheRunWithItsMessageThePauseAndStatusOne) {
  for (const auto run : {runs_out_of_memory, asks_for_too_much}) {
    files::memory_file_system fs;
    console::memory_console con;
    EXPECT_EQ(program::run_to_end(run, fs, con), 1);
    // Only the end is compared, as the first run has already printed "reading".
    EXPECT_TRUE(con.output.ends_with("ERROR! Not enough memory.\n" + std::string(console::pause_prompt) + "\n"))
        << con.output;
    EXPECT_EQ(con.pauses, 1);
  }
}

TEST(ProgramRun, AConsoleThatCouldNotBeWrittenMakesASuccessAFailure) {
  const struct {
    program::run_function run;
    bool console_failed;
    int status;
  } cases[] = {
      {succeeds, false, 0},
      {succeeds, true, 1},
      {fails, false, 1},
      {fails, true, 1},
  };
  for (const auto& c : cases) {
    files::memory_file_system fs;
    console::memory_console con;
    con.cannot_be_written = c.console_failed;
    EXPECT_EQ(program::run_to_end(c.run, fs, con), c.status);
    EXPECT_EQ(con.pauses, 0) << "no pause of its own";
  }
}

// Where a pause's line would end a line, a run without pauses ends it.
int pauses_after_lines_and_inside_them(files::file_system&, console::console& con) {
  // Four waits: the first and third come inside a line, the second after a finished one, and the
  // fourth straight after another wait, when no line is open any more. Without pauses just the
  // first and third add a newline.
  con.print("Starting files.");
  con.wait();
  con.print(".FDS FILE 4b\nHidden File.\n");
  con.wait();
  con.print("Sides 2");
  con.wait();
  con.wait();
  return 0;
}

TEST(ProgramRun, WithoutPausesALineThatAPauseWouldEndIsEnded) {
  const std::string pause_line = std::string(console::pause_prompt) + "\n";
  for (const bool no_pause : {false, true}) {
    SCOPED_TRACE(no_pause ? "without pauses" : "with pauses");
    // `what` keeps its default, and the expected output holds only if that default is the run
    // action.
    command_line::request request;
    request.settings.no_pause = no_pause;
    // The lambda captures nothing, so it converts to the plain function pointer that `description`
    // holds. It ignores the settings: --no-pause acts through the console the run is handed.
    const program::description program{"diskcarve", command_line::program_kind::splitter,
                                       [](files::file_system& fs, console::console& con, const program::settings&) {
                                         return pauses_after_lines_and_inside_them(fs, con);
                                       }};
    files::memory_file_system fs;
    console::memory_console con;
    EXPECT_EQ(program::run_as_requested(program, request, fs, con), 0);
    EXPECT_EQ(con.output, no_pause ? "Starting files.\n.FDS FILE 4b\nHidden File.\nSides 2\n"
                                   : "Starting files." + pause_line + ".FDS FILE 4b\nHidden File.\n" + pause_line +
                                         "Sides 2" + pause_line + pause_line);
    EXPECT_EQ(con.pauses, no_pause ? 0 : 4);
  }
}

}  // namespace

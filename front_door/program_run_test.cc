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

int runs_out_of_memory(files::file_system& fs, console::console& con) {
  con.print("reading\n");
  auto out = fs.create("half.bin");
  if (out) out->write(std::vector<std::uint8_t>(3, 7));
  throw std::bad_alloc();
}

int asks_for_too_much(files::file_system&, console::console&) {
  std::vector<std::uint8_t> huge;
  huge.reserve(huge.max_size() + 1);
  return 0;
}

TEST(ProgramRun, MemoryThatRunsOutEndsTheRunWithItsMessageThePauseAndStatusOne) {
  for (const auto run : {runs_out_of_memory, asks_for_too_much}) {
    files::memory_file_system fs;
    console::memory_console con;
    EXPECT_EQ(program::run_to_end(run, fs, con), 1);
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

}  // namespace

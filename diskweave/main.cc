/*
 * Hands weave::run and the command line to the shared program runner.
 */
#include "diskweave/weave.h"
#include "front_door/program_run.h"

int main(int argc, char** argv) {
  return program::run_on_this_system({"diskweave", command_line::program_kind::merger, weave::run}, argc, argv);
}

/*
 * Passes carve::run to the shared program runner, whose result becomes the exit status.
 */
#include "diskcarve/carve.h"
#include "front_door/program_run.h"

int main(int argc, char** argv) {
  return program::run_on_this_system({"diskcarve", command_line::program_kind::splitter, carve::run}, argc, argv);
}

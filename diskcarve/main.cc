#include "diskcarve/carve.h"
#include "platform/program_run.h"

int main() { return program::run_on_this_system(carve::run); }

#include "diskcarve/carve.h"
#include "shared/program_run.h"

int main() { return program::run_on_this_system(carve::run); }

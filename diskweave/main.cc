#include "diskweave/weave.h"
#include "shared/program_run.h"

int main() { return program::run_on_this_system(weave::run); }

#include "diskweave/weave.h"
#include "platform/program_run.h"

int main() { return program::run_on_this_system(weave::run); }

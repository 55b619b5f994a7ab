// Shared pieces of the end-to-end tests.
#pragma once

#include <string>

#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/run_program.h"

namespace fixture {

// The command that starts a program: by default the one built beside the
// tests; FDS_PROGRAM_DIR, FDS_PROGRAM_SUFFIX and FDS_PROGRAM_RUNNER point it
// elsewhere (the Windows programs under wine, say).
std::string program(const std::string& name);
// Whether program() runs the Windows programs (under FDS_PROGRAM_RUNNER).
bool windows_programs();
// A path as the Windows programs see it under wine, on drive Z:.
std::string windows_path(std::string linux_path);
// The path of a Linux program built beside the tests.
std::string built_program(const std::string& name);

// A fresh folder for the running test, named after it.
scratch_folder test_folder();

// The same names, and each file the same byte for byte; a difference is
// reported by name and first differing position.
void expect_same_files(const folder_files& actual, const folder_files& expected);

}  // namespace fixture

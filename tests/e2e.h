// Shared pieces of the end-to-end tests.
#pragma once

#include <string>

#include "tests/image_builder.h"
#include "tests/run_program.h"

namespace fixture {

inline const std::string pause_text = "Press any key to continue . . . \n";

inline std::string program(const std::string& name) { return std::string(PROGRAM_DIR) + "/" + name; }

// A fresh folder for the running test, named after it.
scratch_folder test_folder();

// The same names, and each file the same byte for byte; a difference is
// reported by name and first differing position.
void expect_same_files(const folder_files& actual, const folder_files& expected);

}  // namespace fixture

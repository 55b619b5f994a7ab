/*
 * Builds the commands, paths and scratch folders that the end-to-end tests use, and compares the
 * files a run left with those expected.
 */
#include "tests/e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace fixture {

namespace {

// A variable set to an empty string counts as unset and gives the fallback.
std::string environment(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? value : otherwise;
}

}  // namespace

std::string program(const std::string& name) {
  const std::string path =
      environment("FDS_PROGRAM_DIR", PROGRAM_DIR) + "/" + name + environment("FDS_PROGRAM_SUFFIX", "");
  // The runner stays outside the quotes, so it can carry arguments of its own.
  return environment("FDS_PROGRAM_RUNNER", "") + " '" + path + "'";
}

bool windows_programs() { return std::getenv("FDS_PROGRAM_RUNNER") != nullptr; }

// Needs an absolute path: "/tmp/a" becomes "Z:\tmp\a".
std::string windows_path(std::string linux_path) {
  std::replace(linux_path.begin(), linux_path.end(), '/', '\\');
  return "Z:" + linux_path;
}

std::string built_program(const std::string& name) { return std::string(PROGRAM_DIR) + "/" + name; }

// Call only while a test runs; outside one, current_test_info() is null.
scratch_folder test_folder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    // Parameterized tests have slashes in their names: "A/B.C/0" becomes "A_B.C_0", one folder
    // instead of nested ones.
    if (c == '/') c = '_';
  }
  return scratch_folder(SCRATCH_DIR, name);
}

void expect_same_files(const folder_files& actual, const folder_files& expected) {
  std::string actual_names, expected_names;
  for (const auto& [name, data] : actual) actual_names += name + " ";
  for (const auto& [name, data] : expected) expected_names += name + " ";
  EXPECT_EQ(actual_names, expected_names);
  for (const auto& [name, data] : expected) {
    const auto found = actual.find(name);
    // The comparison of names has already reported it.
    if (found == actual.end()) continue;
    const bytes& got = found->second;
    if (got == data) continue;
    // Where one file is a prefix of the other, this stops at the shorter size: 3 for "abc" against
    // "abcd".
    std::size_t i = 0;
    while (i < got.size() && i < data.size() && got[i] == data[i]) ++i;
    ADD_FAILURE() << name << ": " << got.size() << " bytes, expected " << data.size() << "; first difference at "
                  << i;
  }
}

}  // namespace fixture

/*
 * Runs long_form over a table of full paths on both sides of the length limit and compares each
 * result with the expected text or nothing.
 */
#include "platform/long_paths.h"

#include <gtest/gtest.h>

namespace {

// A new file's name beside an output of a long path passes 259 characters:
// Windows opens it only in the long-path form.
TEST(LongPaths, PastTwoHundredFiftyNineCharactersAFullPathTakesTheLongForm) {
  const std::wstring folder = L"C:\\" + std::wstring(200, L'g') + L"\\";
  const std::wstring share = L"\\\\server\\share\\" + std::wstring(200, L'g') + L"\\";
  // The folder is 204 characters (3 + 200 + 1), so 55 more make exactly 259, the last length left
  // plain; one more needs the prefix.
  const std::wstring at_most = folder + std::wstring(long_paths::longest_plain_path - folder.size(), L'x');
  const struct {
    std::wstring full;
    std::optional<std::wstring> opened;
  } cases[] = {
      {at_most, std::nullopt},
      {at_most + L"y", L"\\\\?\\" + at_most + L"y"},
      {folder + L"out.fds.diskweave-part-1234-1" + std::wstring(40, L'x'),
       L"\\\\?\\" + folder + L"out.fds.diskweave-part-1234-1" + std::wstring(40, L'x')},
      {share + std::wstring(60, L'x'), L"\\\\?\\UNC\\server\\share\\" + std::wstring(200, L'g') + L"\\" + std::wstring(60, L'x')},
      {L"\\\\?\\" + at_most + L"y", std::nullopt},
      {L"\\\\.\\" + std::wstring(300, L'x'), std::nullopt},
      {L"C:\\out.fds", std::nullopt},
  };
  for (const auto& c : cases) {
    // The length tells which case failed, as the table has no labels.
    SCOPED_TRACE(c.full.size());
    EXPECT_EQ(long_paths::long_form(c.full), c.opened);
  }
}

}  // namespace

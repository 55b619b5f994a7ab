/*
 * Builds small lists in memory and checks the places and faults that list_view gives for them.
 * side_record() supplies one good record of 13 lines, which the tests lengthen, cut or damage at a
 * chosen line, while the tests of the head, the record starts and the file number use short
 * literals. Expected positions count from the start of the whole text, so a prefix before a record
 * is part of them.
 */
#include "shared/list_view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using list::fault;

bytes to_bytes(const std::string& text) { return bytes(text.begin(), text.end()); }

// A side record as the splitter writes it, with unknown 5's groups given.
std::string side_record(const std::string& groups) {
  // The length is given because the text holds NUL bytes, at which a plain string literal would
  // stop. It must be changed with the text: the 94 bytes run up to and including unknown 5's key.
  return std::string("[MAKER]31\r\nABC \r\n[VERSION]00\0\r\n[SIDE]0\r\n[DISK]0\r\n[ERROR 9]00\0\r\n[ERROR 10]00\0\r\n"
                     "[BOOT]0f\r\n[????]",
                     94) +
         groups + "\r\n[RELEASE]010203\r\n[CREATED]040506\r\n[????]" + std::string(38, '0') + "\r\n[FILES]02\r\n";
}

TEST(ListView, SideRecordLinesFollowUnknownFivesCarriageReturn) {
  const struct {
    const char* name;
    std::string groups;
    int count;
  } cases[] = {{"five groups", "ff ff ff ff ff ", 5}, {"six groups", "ff ff ff ff ff ff ", 6}, {"none", "", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes data = to_bytes("x\r\n" + side_record(c.groups) + "[FILE]");
    const list::list_view view(data);
    const auto record = view.side_record(3);
    ASSERT_FALSE(record.wrong);
    EXPECT_EQ(record.at.group_count(), c.count);
    EXPECT_EQ(view.text(record.at.value(list::side_record::file_count), 2), "02");
    EXPECT_EQ(view.text(record.at.value(list::side_record::release), 6), "010203");
    EXPECT_EQ(view.text(record.at.next(), 6), "[FILE]");
    // The record starts at 3, after the prefix, and takes 202 bytes with five groups. Each group
    // is 3 bytes, so six groups give 208 and none gives 190.
    EXPECT_EQ(record.at.next(), 3 + 202 + 3 * (c.count - 5));
  }
}

TEST(ListView, FaultsNameTheLineAnEditorShows) {
  std::string record = side_record("ff ff ff ff ff ");
  const auto lf_at_line = [&](int line) {  // line 1 is the record's first
    std::string text = record;
    std::size_t at = 0;
    for (int i = 0; i < line; ++i) at = text.find("\r\n", at) + 2;
    // After the loop, at stands just past the chosen line's CR LF, so at - 2 is its CR. Erasing
    // that one byte leaves a lone LF, which still counts as a line end for the line number.
    return text.erase(at - 2, 1);
  };
  const auto short_at_line = [&](int line, std::size_t count) {  // count bytes before its CR LF gone
    std::string text = record;
    std::size_t at = 0;
    for (int i = 0; i < line; ++i) at = text.find("\r\n", at) + 2;
    return text.erase(at - 2 - count, count);
  };
  const struct {
    const char* name;
    std::string text;
    fault::kind what;
    std::int64_t line;
    std::int64_t bytes_short = 0;
  } cases[] = {
      {"the maker line", lf_at_line(1), fault::kind::line_end, 1},
      {"the unknown 5 line", lf_at_line(9), fault::kind::line_end, 9},
      {"a blank short in unknown 5", side_record("ff ff ff ff ff"), fault::kind::short_line, 9, 1},
      {"a digit and a blank short in unknown 5", side_record("ff ff ff ff f"), fault::kind::short_line, 9, 2},
      {"the maker's digits gone", short_at_line(1, 2), fault::kind::short_line, 1, 2},
      {"a release digit gone", short_at_line(10, 1), fault::kind::short_line, 10, 1},
      {"unknown 5 broken by a lone LF", side_record("ff\nff ff ff ff "), fault::kind::line_end, 9},
      {"the [FILES] line", lf_at_line(13), fault::kind::line_end, 13},
      {"cut in unknown 5", record.substr(0, 100), fault::kind::ends_early, 0},
      {"cut before the last LF", record.substr(0, record.size() - 1), fault::kind::ends_early, 0},
  };
  // The cut at 100 leaves the first 94 bytes and two whole groups, so the walk runs out where a
  // third would begin. Without the last LF, the final CR matches and the LF is missing. Both are
  // ends_early, which carries no line number and so expects 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes data = to_bytes(c.text);
    const auto record_read = list::list_view(data).side_record(0);
    ASSERT_TRUE(record_read.wrong);
    EXPECT_EQ(record_read.wrong->what, c.what);
    // The number is taken from where the line starts, so the lone LF inside unknown 5 does not
    // raise it from 9 to 10.
    EXPECT_EQ(record_read.wrong->line, c.line);
    EXPECT_EQ(record_read.wrong->bytes_short, c.bytes_short);
  }
}

TEST(ListView, WhatStandsWhereARecordMayBegin) {
  const struct {
    std::string text;
    list::next_record found;
  } cases[] = {
      {"[FILE]00", list::next_record::file},
      {"[DISK SPACE USED] 39", list::next_record::trailer},
      {"[DISK SP", list::next_record::ends_early},
      {"[FIL", list::next_record::ends_early},
      {"[MAKER]31\r\n", list::next_record::neither},
  };
  for (const auto& c : cases) {
    const bytes data = to_bytes("a\nb\r\n" + c.text);
    const list::list_view view(data);
    EXPECT_EQ(view.record_at(5), c.found) << c.text;
    if (c.found == list::next_record::neither) {
      EXPECT_EQ(view.no_record_at(5).line, 3);
    }
  }
}

TEST(ListView, HeadGivesTheSideCountAndTheHeaderLineOrWhatIsWrong) {
  const struct {
    const char* name;
    std::string text;
    std::optional<fault::kind> what;
    int sides;
    bool header;
    std::int64_t next;
  } cases[] = {
      {"a header line", std::string("[SIDES]\x02\r\nHEADER\r\n[MAKER]"), std::nullopt, 2, true, 18},
      {"no header line", std::string("[SIDES]\x01\r\n[MAKER]"), std::nullopt, 1, false, 10},
      {"a list cut before its side count", "[SIDES]", fault::kind::ends_early, 0, false, 10},
      {"a split stopped", std::string("[SIDES]\0\r\n", 10), fault::kind::unfinished, 0, false, 10},
      {"a side count of 32 dropped", "[SIDES]\r\nHEADER\r\n", fault::kind::short_line, 13, false, 10},
      {"LF line ends", "[SIDES]\x02\nHEADER\n", fault::kind::other_line_ends, 2, false, 10},
      {"the header line's end moved", "[SIDES]\x02\r\nHEADER \r\n", fault::kind::line_end, 2, true, 18},
  };
  // The count stands at 7 and its line end at 8. Where the blank is dropped, the CR itself is read
  // as the count, hence 13 sides. That fault and the LF one return before the header is looked at,
  // so header stays false and next() is 10 although HEADER follows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes data = to_bytes(c.text);
    const auto head = list::list_view(data).head();
    EXPECT_EQ(head.wrong ? std::optional(head.wrong->what) : std::nullopt, c.what);
    EXPECT_EQ(head.at.sides, c.sides);
    EXPECT_EQ(head.at.header, c.header);
    // A header line adds 8 bytes to 10. The result stays 18 when that line's end has moved, since
    // next() goes by the layout and not by the line end found.
    EXPECT_EQ(head.at.next(), c.next);
  }
}

TEST(ListView, FileNumberDigitsAreThereOrNot) {
  const bytes whole = to_bytes("x\r\n[FILE]0A [ID]");
  EXPECT_EQ(list::list_view(whole).file_number_digits(list::file_record_place{3}), "0A");
  const bytes cut = to_bytes("x\r\n[FILE]0");
  // The digits would take positions 9 and 10, but the cut list is 10 bytes long: one digit alone
  // gives nothing, not a shorter text.
  EXPECT_EQ(list::list_view(cut).file_number_digits(list::file_record_place{3}), std::nullopt);
}

}  // namespace

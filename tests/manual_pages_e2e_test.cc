// The manual pages' synopses and options are what --help shows: the
// synopsis line by line, the options as a set. A page is read from its
// roff source, an italic word as --help writes it, in capitals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> page_lines(const std::string& program) {
  std::ifstream in(std::string(DOCS_DIR) + "/man/" + program + ".1", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return lines_of(text.str());
}

// roff's escapes that the pages use, as the characters they stand for.
std::string unescaped(std::string text) {
  static const std::vector<std::pair<std::string, std::string>> escapes{
      {"\\-", "-"}, {"\\(ti", "~"}, {"\\(aq", "'"}, {"\\e", "\\"}, {"\\ ", " "},
      {"\\fR", ""}, {"\\fB", ""},   {"\\fI", ""},   {"\\fP", ""}, {"\\&", ""}};
  for (const auto& [escape, character] : escapes) {
    for (auto at = text.find(escape); at != std::string::npos; at = text.find(escape, at + character.size())) {
      text.replace(at, escape.size(), character);
    }
  }
  return text;
}

// A macro's arguments: words apart at blanks, or in double quotes.
std::vector<std::string> arguments(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
    } else if (text[at] == '"') {
      const auto end = text.find('"', at + 1);
      out.push_back(text.substr(at + 1, end - at - 1));
      at = end == std::string::npos ? text.size() : end + 1;
    } else {
      auto end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(at, end - at));
      at = end;
    }
  }
  return out;
}

std::string capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One line of roff as text: .B and .I, and the macros whose arguments
// alternate between two fonts (.BR, .RI, .IB...), the italic in capitals;
// text without a macro as it stands.
std::string as_text(const std::string& line) {
  if (!line.starts_with(".")) return unescaped(line);
  const auto blank = line.find(' ');
  const std::string macro = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
  const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
  if (macro == "B") return unescaped(rest);
  if (macro == "I") return capitals(unescaped(rest));
  if (macro.size() != 2 || macro.find_first_not_of("BIR") != std::string::npos) return "";
  std::string text;
  const auto words = arguments(rest);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word = unescaped(words[i]);
    text += macro[i % 2] == 'I' ? capitals(word) : word;
  }
  return text;
}

// The lines of a section, from its .SH to the next.
std::vector<std::string> section(const std::vector<std::string>& page, const std::string& name) {
  const auto start = std::find(page.begin(), page.end(), ".SH " + name);
  if (start == page.end()) return {};
  const auto end = std::find_if(start + 1, page.end(), [](const std::string& l) { return l.starts_with(".SH "); });
  return {start + 1, end};
}

// The synopsis's forms, one a line: the text of its macros apart at .br.
std::vector<std::string> synopsis(const std::vector<std::string>& page) {
  std::vector<std::string> forms{""};
  for (const std::string& line : section(page, "SYNOPSIS")) {
    if (line == ".br") {
      forms.push_back("");
      continue;
    }
    const std::string text = as_text(line);
    if (text.empty()) continue;
    forms.back() += (forms.back().empty() ? "" : " ") + text;
  }
  return forms;
}

// The options that the page's OPTIONS section tells, each with its value's
// name: the line after each .TP.
std::set<std::string> page_options(const std::vector<std::string>& page) {
  std::set<std::string> options;
  const auto lines = section(page, "OPTIONS");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == ".TP") options.insert(as_text(lines[i + 1]));
  }
  return options;
}

struct help_text {
  std::vector<std::string> usage;  // the forms after "Usage:"
  std::set<std::string> options;   // each option with its value's name
};

help_text help_of(const std::string& program) {
  const auto folder = fixture::test_folder();
  const auto result = folder.run(fixture::program(program) + " --help", "");
  EXPECT_EQ(result.status, 0);
  help_text help;
  const std::regex usage("^(Usage:| {6}) (" + program + " .*)$");
  static const std::regex option("^  (--[a-z-]*( [A-Z]+)?)( {2,}.*)?$");
  std::smatch found;
  for (const std::string& line : lines_of(result.console)) {
    if (std::regex_match(line, found, usage)) help.usage.push_back(found[2]);
    if (std::regex_match(line, found, option)) help.options.insert(found[1]);
  }
  return help;
}

TEST(ManualPages, SynopsisAndOptionsAreWhatHelpShows) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the manual pages are the Linux programs'";
  for (const std::string program : {"diskcarve", "diskweave"}) {
    SCOPED_TRACE(program);
    const auto page = page_lines(program);
    ASSERT_FALSE(page.empty());
    const help_text help = help_of(program);
    ASSERT_GE(help.usage.size(), 3u);
    EXPECT_EQ(synopsis(page), help.usage);
    ASSERT_GE(help.options.size(), 6u);
    EXPECT_EQ(page_options(page), help.options);
  }
}

}  // namespace

#include "diskweave/exceptions_list.h"

#include <algorithm>

#include "front_door/files.h"
#include "platform/path_rules.h"
#include "platform/utf8.h"
#include "shared/disk_layout.h"
#include "shared/file_names.h"

namespace weave {

namespace {

inline constexpr std::size_t side_letter_column = 5;
inline constexpr std::size_t file_name_field_after_dump_field = dump_field_width + 1;
inline constexpr std::size_t line_end_width = 2;
// From the selection line's start to its line end.
inline constexpr std::size_t selection_line_length = file_name_field_after_dump_field + disk::file_name_length;

class reader {
 public:
  explicit reader(std::span<const std::uint8_t> list) : list_(list) {
    first_ = list_.size() - utf8::after_byte_order_mark(as_text(list_)).size();
  }

  exceptions_list read() const {
    exceptions_list read;
    look_ahead(read);
    for (std::size_t from = first_; !only_line_ends_left(from);) {
      read.entries.push_back(entry_at(from));
      if (read.entries.back().fault) break;
    }
    return read;
  }

 private:
  bool only_line_ends_left(std::size_t from) const {
    return std::all_of(list_.begin() + static_cast<std::ptrdiff_t>(std::min(from, list_.size())), list_.end(),
                       [](std::uint8_t b) { return b == '\r' || b == '\n'; });
  }
  bool crlf_at(std::size_t at) const { return at + 1 < list_.size() && list_[at] == '\r' && list_[at + 1] == '\n'; }
  bool holds_tab(std::size_t from, std::size_t to) const {
    for (std::size_t at = from; at < std::min(to, list_.size()); ++at) {
      if (list_[at] == '\t') return true;
    }
    return false;
  }
  std::string text(std::size_t pos, std::size_t count) const { return std::string(as_text(list_, pos, count)); }
  std::string source_at(std::size_t from, std::size_t cr) const { return files::name_from_text(text(from, cr - from)); }
  // The dump field's name, up to its first blank after the first column.
  std::string dump_name_at(std::size_t pos) const {
    const std::string field = text(pos, dump_field_width);
    return field.substr(0, field.find(' ', 1));
  }

  // Each entry's image up to its first CR, on past entries out of their
  // places; the dump fields as far as the entries stand in their places,
  // which a tab in a name field in its place does not end: such an entry
  // is carried out, and so may the ones after it.
  void look_ahead(exceptions_list& read) const {
    bool checking = true;
    for (std::size_t from = first_; !only_line_ends_left(from);) {
      const auto cr = std::find(list_.begin() + static_cast<std::ptrdiff_t>(from), list_.end(), '\r');
      if (cr == list_.end()) break;
      const auto at = static_cast<std::size_t>(cr - list_.begin());
      read.images.push_back(source_at(from, at));
      const std::size_t field_at = at + line_end_width;
      const std::size_t end = field_at + selection_line_length;
      checking = checking && crlf_at(at) && (crlf_at(end) || end == list_.size()) &&
                 !holds_tab(field_at, field_at + file_name_field_after_dump_field);
      if (checking && !file_names::is_dump_file_name(dump_name_at(field_at))) {
        read.misnamed = misnamed_dump_field{read.images.back(), dump_name_at(field_at)};
        checking = false;
      }
      from = end + line_end_width;
    }
  }

  // The entry at `from`, and `from` moved past it.
  exception_entry entry_at(std::size_t& from) const {
    exception_entry e;
    e.start = from;
    const auto line_end = std::find_if(list_.begin() + static_cast<std::ptrdiff_t>(from), list_.end(),
                                       [](std::uint8_t b) { return b == '\r' || b == '\n'; });
    if (line_end == list_.end()) return stopped(e, entry_fault::no_line_end);
    const auto cr = static_cast<std::size_t>(line_end - list_.begin());
    // A line feed alone, or a carriage return that another byte follows.
    if (list_[cr] != '\r' || (cr + 1 < list_.size() && list_[cr + 1] != '\n')) {
      return stopped(e, entry_fault::line_ends);
    }
    e.source = source_at(from, cr);
    if (path_rules::name_length(e.source) > max_source_name_length) return stopped(e, entry_fault::name_too_long);
    from = cr + line_end_width;
    if (const auto wrong = selection_line_fault(from)) return stopped(e, *wrong);

    if (from + dump_field_width > list_.size()) return stopped(e, entry_fault::cut_short);
    e.dump = dump_field{dump_name_at(from), list_[from + side_letter_column]};
    from += file_name_field_after_dump_field;

    if (from + disk::file_name_length > list_.size()) return stopped(e, entry_fault::cut_short);
    e.file_name = bytes(list_.begin() + static_cast<std::ptrdiff_t>(from),
                        list_.begin() + static_cast<std::ptrdiff_t>(from + disk::file_name_length));
    from += disk::file_name_length + line_end_width;
    return e;
  }

  static exception_entry stopped(exception_entry e, entry_fault fault) {
    e.fault = fault;
    return e;
  }

  // In its place, CR LF or the list's end stands right after the name field,
  // which may then hold any byte; a tab stands neither where blanks belong
  // nor in a line out of its place. A line that the list cuts is left to its
  // fields.
  std::optional<entry_fault> selection_line_fault(std::size_t from) const {
    const std::size_t end = from + selection_line_length;
    std::optional<std::size_t> early;  // the first CR LF before its place
    for (std::size_t at = from; at < end && !early; ++at) {
      if (crlf_at(at)) early = at;
    }
    const bool in_place = crlf_at(end) || (!early && end == list_.size());
    const bool cut = !early && end > list_.size();
    const bool tab = holds_tab(from, from + file_name_field_after_dump_field) ||
                     (!in_place && holds_tab(from, early.value_or(end)));
    const bool other_line_end = !in_place && !early && end < list_.size() && (list_[end] == '\n' || list_[end] == '\r');
    if (tab) return entry_fault::tab;
    if (in_place || cut) return std::nullopt;
    return other_line_end ? entry_fault::line_ends : entry_fault::width;
  }

  std::span<const std::uint8_t> list_;
  std::size_t first_ = 0;
};

}  // namespace

exceptions_list read_exceptions_list(std::span<const std::uint8_t> list) { return reader(list).read(); }

}  // namespace weave

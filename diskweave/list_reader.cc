#include "diskweave/list_reader.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "diskweave/edit_report.h"
#include "diskweave/hex_text.h"
#include "platform/utf8.h"
#include "shared/disk_layout.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
#include "shared/list_view.h"

namespace weave {

namespace {

namespace side_record = list::side_record;
namespace file_record = list::file_record;
using outcome = std::optional<stop>;

void append(bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void append_le16(bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Bytes written into a block from `offset` on.
template <std::size_t n>
void put_at(std::array<std::uint8_t, n>& block, int offset, const bytes& values) {
  std::copy(values.begin(), values.end(), block.begin() + offset);
}

// The list walked from its head, side by side: each side's record, its
// files' records with their dump files, its trailer and its rest file.
class list_walk {
 public:
  list_walk(files::file_system& fs, std::span<const std::uint8_t> list, bool qd, runs::read_set& read,
            disk_of_list& out)
      : fs_(fs), list_(list), form_(qd ? disk::qd_form : disk::fds_form), qd_(qd), read_(read), out_(out) {}

  outcome walk() {
    const auto head = list_.head();
    if (head.wrong) return list_fault(*head.wrong);
    // A QD image has no image header, whatever the list says.
    out_.disk.form = qd_ ? disk::image_form::qd
                     : head.at.header ? disk::image_form::with_header
                                      : disk::image_form::without_header;
    cursor_ = head.at.next();
    for (int side = 0; side < head.at.sides; ++side) {
      side_letter_ = disk::side_letter(side);
      out_.disk.sides.push_back(disk::new_side());
      out_.sizes_at_split.emplace_back();
      side_tally_ = form_.first_file_header();
      if (auto why = rebuild_side_header()) return why;
      if (auto why = rebuild_files()) return why;
      if (auto why = skip_records_not_rebuilt()) return why;
      if (auto why = pass_side_trailer()) return why;
      if (auto why = rebuild_rest()) return why;
    }
    out_.sides_left_out = sides_after(cursor_, head.at.sides);
    return std::nullopt;
  }

 private:
  // width characters of the list; its lines' ends have been checked, so
  // the list holds them.
  std::string_view text(std::int64_t pos, int width) const { return list_.text(pos, width); }

  // A hex field's value, or the stop when a character of it is no hex
  // digit: an image built from a value the list does not hold is no image
  // of it.
  outcome hex_field(std::int64_t pos, int width, std::int32_t& value) {
    const std::string_view field = text(pos, width);
    const hex_value decoded = hexs_to_hex(field);
    if (decoded.invalid_characters != 0) return invalid_hex(field, list_.line_number(pos));
    value = decoded.value;
    return std::nullopt;
  }

  // Appends the bytes of the field whose first value stands at pos: each
  // value's digits decoded (a 16-bit value low byte first), or its raw byte.
  outcome read_field(bytes& out, std::int64_t pos, const list::field& field) {
    for (int i = 0; i < field.values; ++i) {
      const std::int64_t at = pos + field.value_offset(i);
      if (field.digits == 0) {
        append(out, text(at, 1));
        continue;
      }
      std::int32_t value = 0;
      if (auto why = hex_field(at, field.digits, value)) return why;
      if (field.digits == 4) {
        append_le16(out, static_cast<std::uint32_t>(value));
      } else {
        out.push_back(static_cast<std::uint8_t>(value));
      }
    }
    return std::nullopt;
  }

  // The disk information block's unknown 5 line holds its five groups: one
  // more or less would move every block after it on the side.
  outcome groups_kept(const list::side_record_place& place) {
    const int belong = side_record::layout.fields[side_record::unknown_5].values;
    if (place.group_count() == belong) return std::nullopt;
    return byte_groups(list_.line_number(place.line(side_record::unknown_5).start), place.group_count(), belong);
  }

  // The disk info block and the file amount block, from the side record at
  // the cursor; every line of the record ends where it should before a
  // field is read.
  outcome rebuild_side_header() {
    const auto record = list_.side_record(cursor_);
    if (record.wrong) return list_fault(*record.wrong);
    const list::side_record_place& place = record.at;
    if (auto why = groups_kept(place)) return why;
    const auto& fields = side_record::layout.fields;

    // The disk info block's fields, from the maker on, in the record's order.
    bytes info;
    for (std::size_t i = side_record::maker; i < side_record::unknown_5; ++i) {
      if (auto why = read_field(info, place.value(i), fields[i])) return why;
    }
    for (int group = 0; group < place.group_count(); ++group) {
      std::int32_t value = 0;
      if (auto why = hex_field(place.group(group), fields[side_record::unknown_5].digits, value)) return why;
      info.push_back(static_cast<std::uint8_t>(value));
    }
    for (std::size_t i = side_record::release; i < side_record::file_count; ++i) {
      if (auto why = read_field(info, place.value(i), fields[i])) return why;
    }
    if (auto why = hex_field(place.value(side_record::file_count), fields[side_record::file_count].digits,
                             pending_files_)) {
      return why;
    }
    disk::side& side = out_.disk.sides.back();
    put_at(side.blocks, disk::maker, info);
    side.blocks[disk::file_count] = static_cast<std::uint8_t>(pending_files_);
    cursor_ = place.next();
    return std::nullopt;
  }

  // The side's counted files, then the hidden ones after them. A side that
  // counts more files than it holds has its trailer where a counted file's
  // record would be: its files end there. A side that counts no file has
  // no hidden file either.
  outcome rebuild_files() {
    if (pending_files_ == 0) return std::nullopt;
    for (; pending_files_ > 0; --pending_files_) {
      switch (list_.record_at(cursor_)) {
        case list::next_record::ends_early:
        case list::next_record::neither:
          return list_fault(list_.no_record_at(cursor_));
        case list::next_record::trailer:
          return std::nullopt;
        case list::next_record::file:
          break;
      }
      if (auto why = rebuild_file()) return why;
    }
    return rebuild_hidden_files();
  }

  // Each record after the counted ones is a hidden file, rebuilt from the
  // dump file of its own number, whatever that number is. One whose dump
  // file is not there is left out, and told, and the later ones still
  // follow in the list's order; one whose dump file is there but cannot be
  // read is refused when it is read, never left out.
  outcome rebuild_hidden_files() {
    while (list_.record_at(cursor_) == list::next_record::file) {
      const auto record = list_.file_record(cursor_);
      if (record.wrong) return list_fault(*record.wrong);
      const std::string_view digits = text(record.at.value(file_record::file_number),
                                           file_record::layout.fields[file_record::file_number].digits);
      if (!std::all_of(digits.begin(), digits.end(), is_hex_digit)) {
        out_.left_out.push_back(hidden_file_unnumbered(digits, list_.line_number(record.at.start)));
        cursor_ = record.at.next();
        continue;
      }
      const auto number = static_cast<std::uint8_t>(hexs_to_hex(digits).value);
      const std::string name = file_names::dump_file_name(number, side_letter_);
      if (!fs_.is_regular_file(name)) {
        out_.left_out.push_back(hidden_file_left_out(name, number, side_letter_));
        cursor_ = record.at.next();
        continue;
      }
      if (auto why = rebuild_file()) return why;
    }
    return std::nullopt;
  }

  // The file whose record stands at the cursor, its data from its dump file.
  outcome rebuild_file() {
    const auto record = list_.file_record(cursor_);
    if (record.wrong) return list_fault(*record.wrong);
    // The file header block's fields in the record's order; the size
    // comes from the dump file.
    disk::disk_file file = disk::new_file();
    bytes fields;
    for (std::size_t i = 0; i < file_record::field_count; ++i) {
      if (i == file_record::size) {
        append_le16(fields, 0);
      } else {
        if (auto why = read_field(fields, record.at.value(i), file_record::layout.fields[i])) return why;
      }
    }
    put_at(file.header, disk::file_number, fields);
    cursor_ = record.at.next();

    const std::string name = file_names::dump_file_name(file.number(), side_letter_);
    // Measured first: a dump file too large for a disk file is not read whole.
    files::file_identity opened;
    auto data = fs_.read(name, disk::max_file_size, &opened);
    if (!data) return not_read(name);
    read_.add(opened, runs::file_read::dump_file);
    if (data->size() > static_cast<std::size_t>(disk::max_file_size)) {
      return dump_file_too_long(name, disk::max_file_size);
    }
    const std::int64_t length = form_.file_bytes(static_cast<std::int64_t>(data->size()));
    put_at(file.header, disk::file_size, bytes{static_cast<std::uint8_t>(data->size() & 0xFF),
                                                static_cast<std::uint8_t>(data->size() >> 8)});
    file.data = std::move(*data);
    disk::side& side = out_.disk.sides.back();
    file.hidden = side.files.size() >= side.file_count();
    side.files.push_back(std::move(file));
    out_.sizes_at_split.back().push_back(
        size_at_split(text(record.at.value(file_record::size), file_record::layout.fields[file_record::size].digits)));
    if (auto why = fits_on_side(name, length)) return why;
    side_tally_ += length;
    return std::nullopt;
  }

  // Why a dump or rest file was not read: it is missing, or there and
  // unreadable.
  stop not_read(const std::string& name) {
    return fs_.is_regular_file(name) ? dump_file_unreadable(name) : dump_file_missing(name);
  }

  // Whether `length` more bytes of the file `name` fit on the side; the
  // stop gives what the side would take with them, and which of its files
  // read so far grew since the split.
  outcome fits_on_side(const std::string& name, std::int64_t length) {
    const std::int64_t would_take = side_tally_ + length;
    if (would_take <= form_.size) return std::nullopt;
    return does_not_fit(name, side_letter_, form_.size, would_take, grown_on_side());
  }

  // The side's files read so far that are longer than their [SIZE], the
  // largest growth first, in the list's order where two grew alike.
  std::vector<file_growth> grown_on_side() const {
    const std::vector<disk::disk_file>& files = out_.disk.sides.back().files;
    const std::vector<std::optional<std::int64_t>>& at_split = out_.sizes_at_split.back();
    std::vector<file_growth> grown;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto size = static_cast<std::int64_t>(files[i].data.size());
      if (!at_split[i] || size <= *at_split[i]) continue;
      grown.push_back({file_names::dump_file_name(files[i].number(), side_letter_), size - *at_split[i]});
    }
    std::stable_sort(grown.begin(), grown.end(),
                     [](const file_growth& a, const file_growth& b) { return a.bytes > b.bytes; });
    return grown;
  }

  // What the side held after its files, where its split saved a rest file:
  // it follows the last file, before the zero fill. A rest file that is
  // there but cannot be read stops the merge rather than leave it out.
  outcome rebuild_rest() {
    const std::string name = file_names::rest_file_name(side_letter_);
    if (!fs_.is_regular_file(name)) return std::nullopt;
    // Measured first: more than a side holds is not read whole.
    files::file_identity opened;
    auto data = fs_.read(name, static_cast<std::uint64_t>(form_.size), &opened);
    if (!data) return not_read(name);
    read_.add(opened, runs::file_read::rest_file);
    if (auto why = fits_on_side(name, static_cast<std::int64_t>(data->size()))) return why;
    side_tally_ += static_cast<std::int64_t>(data->size());
    out_.disk.sides.back().rest = std::move(*data);
    return std::nullopt;
  }

  // Records of the side that were not rebuilt (records after a file count
  // of 0), so that the next side is read from its own side record.
  outcome skip_records_not_rebuilt() {
    while (list_.record_at(cursor_) == list::next_record::file) {
      const auto record = list_.file_record(cursor_);
      if (record.wrong) return list_fault(*record.wrong);
      cursor_ = record.at.next();
    }
    return std::nullopt;
  }

  // The side's trailer stands where its records end, whole; the next side
  // record follows it.
  outcome pass_side_trailer() {
    if (list_.record_at(cursor_) != list::next_record::trailer) return list_fault(list_.no_record_at(cursor_));
    const auto trailer = list_.trailer(cursor_);
    if (trailer.wrong) return list_fault(*trailer.wrong);
    cursor_ = trailer.at.next();
    return std::nullopt;
  }

  // The letters of the whole sides that the list holds from `pos` on, after
  // the `counted` sides that its [SIDES] says: a count edited lower leaves
  // them out of the image.
  std::vector<char> sides_after(std::int64_t pos, int counted) const {
    std::vector<char> letters;
    const std::string_view maker_key = side_record::layout.fields[side_record::maker].key;
    while (list_.holds_text(pos, maker_key)) {
      const auto record = list_.side_record(pos);
      if (record.wrong) break;
      pos = record.at.next();
      while (list_.record_at(pos) == list::next_record::file) {
        const auto file = list_.file_record(pos);
        if (file.wrong) return letters;
        pos = file.at.next();
      }
      if (list_.record_at(pos) != list::next_record::trailer) break;
      const auto trailer = list_.trailer(pos);
      if (trailer.wrong) break;
      pos = trailer.at.next();
      letters.push_back(disk::side_letter(counted + static_cast<int>(letters.size())));
    }
    return letters;
  }

  files::file_system& fs_;
  list::list_view list_;
  disk::side_form form_;
  bool qd_;
  runs::read_set& read_;
  disk_of_list& out_;
  std::int64_t cursor_ = 0;
  std::int64_t side_tally_ = 0;  // what the side's blocks and rest take so far
  char side_letter_ = 'a';
  std::int32_t pending_files_ = 0;
};

}  // namespace

std::optional<stop> read_disk_of_list(files::file_system& fs, std::span<const std::uint8_t> list, bool qd,
                                      runs::read_set& read, disk_of_list& out) {
  // An editor may begin the list with a byte order mark: the list is read
  // after it, as the split wrote it.
  const std::size_t mark = list.size() - utf8::after_byte_order_mark(as_text(list)).size();
  return list_walk(fs, list.subspan(mark), qd, read, out).walk();
}

}  // namespace weave

/*
 * Judges a disk image that has been read and gives a list of coded findings, each with a severity,
 * a place and a message. The reader first applies the loaders' rules to the whole image, then goes
 * through each side: its blocks, its counts, its files and, for the side that boots, the power-on
 * outcome. All of them add to one list through make(), which takes code and severity from the
 * table, and a stable sort then groups the list by place. The loaders' rules must run before the
 * sides, as they note which sides need no second finding about their file count.
 */
#include "check/findings.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>

#include "shared/disk_layout.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
#include "shared/list_writer.h"
#include "shared/loader_rules.h"
#include "shared/memory_ranges.h"
#include "shared/power_on.h"
#include "shared/text.h"

namespace check {

namespace {

using text::format;

// Each value is an index into the table below, so the two must keep the same order: a new code
// goes at the same position in both. The last value, count, is the table's length and no code of
// its own.
enum class id {
  cannot_open,
  no_side,
  no_disk_info,
  block_code,
  crc_wrong,
  cut_short,
  too_many_sides,
  side_letter_names_no_file,
  file_number_twice,
  list_cuts_value,
  past_memory,
  mame_side_count,
  more_than_four_sides,
  side_without_file,
  fdskey_most_files,
  fdskey_buffer,
  fdskey_count_full,
  mesen_last_byte,
  not_whole_sides,
  header_side_count,
  header_no_side,
  headerless_start,
  header_magic,
  under_one_side,
  count_above_files,
  hidden_files,
  rest_after_files,
  hidden_block_code,
  crc_zero,
  boot_files,
  licence_check_skipped,
  no_licence_file,
  boot_stops,
  count
};

// One row for each id: the code as printed, its severity, and whom the finding concerns, empty
// where no program is named. The array's size comes from the enum, so a row too many does not
// compile, but a row too few would leave an empty entry at the end, and two rows swapped would
// give findings each other's code and severity.
constexpr std::array<code_entry, static_cast<std::size_t>(id::count)> table{{
    {"cannot-open", severity::error, ""},
    {"no-side", severity::error, ""},
    {"no-disk-info", severity::error, "the BIOS, ares, FDSKey"},
    {"block-code", severity::error, "the BIOS"},
    {"crc-wrong", severity::error, "the BIOS, drives"},
    {"cut-short", severity::warning, "every loader"},
    {"too-many-sides", severity::warning, "diskcarve"},
    {"side-letter-names-no-file", severity::warning, "diskcarve"},
    {"file-number-twice", severity::warning, "diskcarve"},
    {"list-cuts-value", severity::warning, "diskcarve, diskweave"},
    {"past-memory", severity::warning, "the BIOS"},
    {"mame-side-count", severity::warning, "MAME"},
    {"more-than-four-sides", severity::warning, "MAME, ares, FCEUX"},
    {"side-without-file", severity::warning, "ares"},
    {"fdskey-most-files", severity::warning, "FDSKey"},
    {"fdskey-buffer", severity::warning, "FDSKey"},
    {"fdskey-count-full", severity::warning, "FDSKey"},
    {"mesen-last-byte", severity::warning, "Mesen"},
    {"not-whole-sides", severity::warning, "MAME, FDSKey, Nestopia, ares"},
    {"header-side-count", severity::warning, "FCEUX, Nestopia, Mesen, puNES"},
    {"header-no-side", severity::warning, "Nestopia, Mesen"},
    {"headerless-start", severity::warning, "FCEUX, Nestopia, Mesen"},
    {"header-magic", severity::warning, "FCEUX, Nestopia, Mesen"},
    {"under-one-side", severity::warning, "Mesen"},
    {"count-above-files", severity::note, ""},
    {"hidden-files", severity::note, ""},
    {"rest-after-files", severity::note, ""},
    {"hidden-block-code", severity::note, ""},
    {"crc-zero", severity::note, ""},
    {"boot-files", severity::note, "the BIOS"},
    {"licence-check-skipped", severity::note, "the BIOS"},
    {"no-licence-file", severity::warning, "the BIOS"},
    {"boot-stops", severity::warning, "the BIOS"},
}};

// The one place where a finding gets its code and severity, so that they cannot differ from what
// codes() lists. The code must be a real one: id::count would index one past the table's last row.
finding make(id code, std::optional<int> side, std::optional<int> file, std::string message) {
  const code_entry& entry = table[static_cast<std::size_t>(code)];
  return {entry.code, entry.level, side, file, std::move(message)};
}

// Pairs each loader rule with its finding code by name, as the two enums are separate and need not
// share an order. A rule added to the loaders needs a case here and one in loader_message().
id code_of(loaders::rule broken) {
  switch (broken) {
    case loaders::rule::mame_side_count:
      return id::mame_side_count;
    case loaders::rule::more_than_four_sides:
      return id::more_than_four_sides;
    case loaders::rule::side_without_file:
      return id::side_without_file;
    case loaders::rule::fdskey_most_files:
      return id::fdskey_most_files;
    case loaders::rule::fdskey_buffer:
      return id::fdskey_buffer;
    case loaders::rule::fdskey_count_full:
      return id::fdskey_count_full;
    case loaders::rule::mesen_last_byte:
      return id::mesen_last_byte;
    case loaders::rule::not_whole_sides:
      return id::not_whole_sides;
    case loaders::rule::header_side_count:
      return id::header_side_count;
    case loaders::rule::header_no_side:
      return id::header_no_side;
    case loaders::rule::headerless_start:
      return id::headerless_start;
    case loaders::rule::header_magic:
      return id::header_magic;
    case loaders::rule::under_one_side:
      return id::under_one_side;
  }
  return id::count;
}

const char* plural(std::int64_t n) { return n == 1 ? "" : "s"; }

// Gathers the findings of one image. It keeps references to the model and the name rules, so both
// must outlive it, and it is meant for a single run(): a second would add every finding to the
// list again.
class reader {
 public:
  reader(const disk::image& model, const file_names::name_rules& names)
      : model_(model), names_(names), form_(disk::side_form_of(model.form)), boot_(power_on::boot(model)) {}

  std::vector<finding> run() {
    // Must come first: loader_rules() takes the front of the sides, which an empty list does not
    // have.
    if (model_.sides.empty()) {
      found_.push_back(make(id::no_side, std::nullopt, std::nullopt, "the image holds no disk side"));
      return found_;
    }
    // Nothing of such a file is judged as a disk's.
    if (!disk::holds_a_disk_side(model_)) {
      // The same code as for an image without sides, with another message. Returning here keeps
      // the loaders' and sides' checks from piling findings onto a file that is no disk at all.
      found_.push_back(make(id::no_side, std::nullopt, std::nullopt,
                            "the image holds no disk side: none holds the disk information block's *NINTENDO-HVC*"));
      return found_;
    }
    // A file too large is read no further than a list's sides: its size
    // is the file's own.
    if (disk::sides_of_size(model_) > disk::max_sides) {
      // Not a reason to stop: the sides that were read are still judged below. The number told
      // comes from the file's size, as the model may hold fewer sides.
      found_.push_back(make(id::too_many_sides, std::nullopt, std::nullopt,
                            format("the image has %lld sides (%lld bytes); a file list holds %d at most",
                                   static_cast<long long>(disk::sides_of_size(model_)),
                                   static_cast<long long>(model_.size), disk::max_sides)));
    }
    // Before the sides, as read_side() looks up in full_count_told_ what this call puts there.
    loader_rules();
    for (std::size_t s = 0; s < model_.sides.size(); ++s) read_side(static_cast<int>(s));
    // Each place's findings together, the image's first, as the sides lay them out.
    std::stable_sort(found_.begin(), found_.end(), [](const finding& a, const finding& b) {
      // A missing side or file counts as -1, so the image's own findings come before side 0's, and
      // a side's own before its first file's. The keys (0, 3), (-1, -1), (0, -1) sort to (-1, -1),
      // (0, -1), (0, 3). Findings of equal keys stay in the order they were added, which is why
      // the order of the checks in read_side() shows in the output.
      const auto key = [](const finding& f) { return std::pair(f.side.value_or(-1), f.file.value_or(-1)); };
      return key(a) < key(b);
    });
    return found_;
  }

 private:
  const disk::side& side_at(int s) const { return model_.sides[static_cast<std::size_t>(s)]; }

  // files counts all the files found on the side, hidden ones too, while file_count is the number
  // the side records; the two may differ. blocks_end is measured from the side's start: a side
  // that starts at 16 with files ending at 1016 gives 1000.
  loaders::side_facts facts_of(const disk::side& side) const {
    return {.files = static_cast<int>(side.files.size()),
            .file_count = side.file_count(),
            .blocks_end = side.files_end - side.start,
            .side_size = form_.size};
  }

  std::string loader_message(const loaders::rule_break& broken) const {
    using loaders::rule;
    const auto side_count = static_cast<int>(disk::sides_of_size(model_));
    // A rule about the whole image names no side and gets empty facts; the cases that print side's
    // numbers are those of rules broken by one side.
    const loaders::side_facts side = broken.side ? facts_of(side_at(*broken.side)) : loaders::side_facts{};
    switch (broken.broken) {
      case rule::mame_side_count:
        return format("MAME takes images of 1, 2 or 4 sides; this one has %d", side_count);
      case rule::more_than_four_sides:
        return format("MAME, ares and FCEUX use at most 4 sides; this image has %d", side_count);
      case rule::side_without_file:
        return "the side holds no file: ares drops it and every side after it";
      case rule::fdskey_most_files:
        return format("the side holds %d files; FDSKey takes at most %d", side.files, loaders::fdskey_most_files);
      case rule::fdskey_buffer:
        return format("the side takes %lld bytes with its gaps; FDSKey holds %d",
                      static_cast<long long>(side.with_gaps()), loaders::fdskey_buffer);
      case rule::fdskey_count_full:
        return format("the side counts %d files and holds %d: FDSKey refuses it this full (%lld bytes with its gaps)",
                      side.file_count, side.files, static_cast<long long>(side.with_gaps()));
      case rule::mesen_last_byte:
        return "the side's last block ends at the side's last byte; Mesen drops that block";
      case rule::not_whole_sides:
        // ares takes a header only 16 bytes past whole sides.
        return format("the image's %lld bytes%s are no whole number of %d-byte sides: MAME, FDSKey and Nestopia "
                      "refuse it%s",
                      static_cast<long long>(model_.size), model_.header.empty() ? "" : " (header included)",
                      disk::side_size, model_.header.empty() ? "" : ", and ares reads its header as a side's bytes");
      case rule::header_side_count:
        // Nestopia reads as many sides as the header counts, and refuses a
        // file that holds fewer.
        if (header_side_count() > side_count) {
          // Too many and too few are told apart: a header that counts 4 over an image of 2 sides
          // comes here, one that counts 1 over the same image goes to the message below.
          return format("the header counts %d side%s and the image holds %d: FCEUX, Mesen and puNES load %d, and "
                        "Nestopia refuses the image as corrupt",
                        header_side_count(), plural(header_side_count()), side_count, header_side_count());
        }
        return format("the header counts %d side%s and the image holds %d: FCEUX, Nestopia, Mesen and puNES load %d",
                      header_side_count(), plural(header_side_count()), side_count, header_side_count());
      case rule::header_no_side:
        return "the header counts 0 sides: Nestopia refuses the image, and Mesen divides by zero";
      case rule::headerless_start:
        return "the image has no header and does not begin with 01 and *NINTENDO-HVC*: FCEUX, Nestopia and Mesen "
               "do not take it";
      case rule::header_magic:
        return "the image's first 16 bytes, read as its header, do not begin with FDS and 1a, and the image does not "
               "begin with 01 and *NINTENDO-HVC*: FCEUX, Nestopia and Mesen do not take it";
      case rule::under_one_side:
        return format("the image has no header and its %lld bytes are less than one side: Mesen divides by zero on it",
                      static_cast<long long>(model_.size));
    }
    return {};
  }

  // Needs a header, since at() is checked against its length. loader_rules() asks only when there
  // is one and otherwise hands the rules a 0.
  int header_side_count() const { return model_.header.at(disk::image_header_side_count); }

  // True without a header as well, so that an image with none is not described to the rules as
  // having a wrong one.
  bool header_has_magic() const {
    return model_.header.empty() || as_text(model_.header, 0, disk::image_header_magic.size()) == disk::image_header_magic;
  }

  // The file's first bytes, where a header stands, are a disk info block's.
  bool header_begins_with_disk_info() const {
    // The test for emptiness must stand first, as header[0] is read right after it. The text is
    // compared from byte 1, behind the block code.
    return !model_.header.empty() && model_.header[0] == disk::disk_info_block_code &&
           as_text(model_.header, 1, disk::nintendo_text.size()) == disk::nintendo_text;
  }

  // Collects the broken rules of the container and of the sides, then turns each into a finding.
  // The rules see only plain facts, so what they need from the model has to be worked out here.
  void loader_rules() {
    std::vector<loaders::rule_break> broken;
    const bool qd = model_.form == disk::image_form::qd;
    // The container rules are about fds files, their header and whole sides; a QD image skips them
    // and is judged by the side rules alone.
    if (!qd) {
      const loaders::image_facts image{.size = model_.size,
                                       .has_header = !model_.header.empty(),
                                       .header_side_count = model_.header.empty()
                                                                ? std::uint8_t{0}
                                                                : static_cast<std::uint8_t>(header_side_count()),
                                       .begins_with_disk_info = model_.sides.front().begins_with_disk_info,
                                       .header_magic = header_has_magic(),
                                       .file_begins_with_disk_info = header_begins_with_disk_info()};
      broken = loaders::container_rule_breaks(image, static_cast<int>(disk::sides_of_size(model_)));
    }
    // One entry a side, in the model's order: a broken rule's side is an index into this list and
    // is used below as an index into the model's sides.
    std::vector<loaders::side_facts> facts;
    for (const disk::side& side : model_.sides) facts.push_back(facts_of(side));
    for (const loaders::rule_break& b : loaders::side_rule_breaks(facts, qd)) broken.push_back(b);
    for (const loaders::rule_break& b : broken) {
      // A side cut short is judged by what the image holds, not by the
      // padding that stands for the rest.
      if (b.side && side_cut(side_at(*b.side))) continue;
      // Remembered so that read_side() does not tell the same surplus count again as a note. The
      // rule is one about a side, so its side is set.
      if (b.broken == loaders::rule::fdskey_count_full) full_count_told_.push_back(*b.side);
      found_.push_back(make(code_of(b.broken), b.side, std::nullopt, loader_message(b)));
    }
  }

  static bool side_cut(const disk::side& side) { return side.cut.has_value(); }

  // The same wrong byte weighs differently by who reads it: an error where the BIOS meets it, a
  // note in a hidden file, which the BIOS does not read.
  void wrong_code(const disk::wrong_code& wrong, int s) {
    const std::optional<int> file = wrong.file ? std::optional(static_cast<int>(*wrong.file)) : std::nullopt;
    found_.push_back(make(wrong.read_by_bios ? id::block_code : id::hidden_block_code, s, file,
                          wrong_code_message(wrong, side_at(s), disk::side_letter(s))));
  }

  // Once a side: the first block that the image's end cuts. A counted
  // file whose header block is cut is no file: the side's place.
  void cut_short(const disk::side& side, int s) {
    if (!side.cut) return;
    const disk::cut_block& cut = *side.cut;
    const auto size = static_cast<unsigned long long>(model_.size);
    const auto missing = static_cast<long long>(cut.bytes_missing);
    // A cut header block is told by counts, since its file is not in the side's list. With 3
    // counted files held, the missing one is counted file 4. The two wordings separate an image
    // that ends exactly where that header would begin from one that ends inside it.
    if (cut.block == disk::block_kind::file_header) {
      const int counted = side.counted_files_held();
      const std::string where =
          side.files_end >= model_.size
              ? format("the image ends at %llx, where the side's counted file %d begins", size, counted + 1)
              : format("the image ends at %llx, inside the header block of the side's counted file %d (%lld of its "
                       "bytes missing)",
                       size, counted + 1, missing);
      std::string message = where + format(": the side counts %d files and the image holds %d", side.file_count(),
                                           counted);
      if (!side.rest.empty()) message += format("; the %zu bytes that stand of it are the side's rest", side.rest.size());
      found_.push_back(make(id::cut_short, s, std::nullopt, message));
      return;
    }
    // Set when the cut is in a file's data block; a cut in the side's own blocks is placed on the
    // side. The length worked out below needs it for a data block, as it reads that file's size
    // field.
    const std::optional<int> file = cut.file ? std::optional(static_cast<int>(*cut.file)) : std::nullopt;
    // The block's own bytes, its CRC's included: all of them missing is a
    // cut where it begins.
    const std::int64_t block_bytes =
        cut.block == disk::block_kind::disk_info     ? form_.file_amount_block()
        : cut.block == disk::block_kind::file_amount ? form_.first_file_header() - form_.file_amount_block()
                                                     : form_.file_bytes(side.files.at(*cut.file).size_field()) -
                                                           form_.file_data_block();
    // The number missing is compared with the block's full length. For a block of 101 bytes, 101
    // missing means that the image ends where the block begins, and 40 missing that it ends
    // inside, with 61 of its bytes held.
    found_.push_back(make(id::cut_short, s, file,
                          missing >= block_bytes
                              ? format("the image ends at %llx, where %s begins: its %lld bytes read as ff", size,
                                       cut.block == disk::block_kind::file_amount ? "the file amount block"
                                                                                  : "its data block",
                                       missing)
                              : format("the image ends at %llx, inside this block: %lld of its bytes read as ff", size,
                                       missing)));
  }

  // A block without a CRC to check, or with one that holds, gives nothing. A wrong CRC recorded as
  // 0000 is only a note, and any other wrong one an error, so the test for 0 must come before the
  // error.
  void crc(const std::optional<disk::crc_check>& check, int s, std::optional<int> file) {
    if (!check || check->holds()) return;
    if (check->stored == 0) {
      found_.push_back(make(id::crc_zero, s, file,
                            format("the CRC of the block at %llx is recorded as 0000; the block's is %04x",
                                   static_cast<unsigned long long>(check->block), check->computed)));
      return;
    }
    found_.push_back(make(id::crc_wrong, s, file,
                          format("the CRC of the block at %llx is %04x; the block's is %04x",
                                 static_cast<unsigned long long>(check->block), check->stored, check->computed)));
  }

  // Adds the side's own findings first and then each file's in disk order. The checks also keep
  // out of each other's way: where one finding already explains a fault, those that would only
  // follow from it are held back.
  void read_side(int s) {
    const disk::side& side = side_at(s);
    const char letter = disk::side_letter(s);
    const std::vector<disk::wrong_code> codes = disk::wrong_codes(model_, static_cast<std::size_t>(s));
    // Finds a file's wrong code other than a header block's. Wrong header codes are left out
    // because the side tells them further down, as the reason why a counted file is missing.
    const auto code_of_file = [&](std::optional<std::size_t> file) {
      return std::find_if(codes.begin(), codes.end(), [&](const disk::wrong_code& c) {
        return c.file == file && c.block != disk::block_kind::file_header;
      });
    };
    if (told_without_disk_info(model_, static_cast<std::size_t>(s))) {
      found_.push_back(make(id::no_disk_info, s, std::nullopt, "the side does not begin with a disk information block"));
    }
    // The side's own two blocks, disk information and file amount: codes that belong to no file
    // and are not a file header's.
    for (const disk::wrong_code& c : codes) {
      if (!c.file && c.block != disk::block_kind::file_header) wrong_code(c, s);
    }
    crc(side.disk_info_crc, s, std::nullopt);
    crc(side.file_amount_crc, s, std::nullopt);
    cut_short(side, s);
    // A side with neither files nor rest has no dump file to name, so its letter does no harm and
    // is not told.
    if (!file_names::side_letter_names_files(letter, names_) && !(side.files.empty() && side.rest.empty())) {
      found_.push_back(make(id::side_letter_names_no_file, s, std::nullopt,
                            format("the side's dump files cannot be named on this system (side letter %02x)",
                                   static_cast<std::uint8_t>(letter))));
    }
    // Counted files that are really there, and those beyond them. A side that holds 7 files of
    // which 5 are counted has 2 hidden ones.
    const int held = side.counted_files_held();
    const auto hidden = static_cast<int>(side.files.size()) - held;
    const bool full_told = std::find(full_count_told_.begin(), full_count_told_.end(), s) != full_count_told_.end();
    const auto broken_header = std::find_if(codes.begin(), codes.end(), [](const disk::wrong_code& c) {
      return c.block == disk::block_kind::file_header;
    });
    // A counted file can be missing for several reasons, and one finding is enough. A wrong header
    // code names the cause and comes first; a cut side has its cut-short already, and a side noted
    // by loader_rules() its FDSKey warning. Only what is left gets the plain note, such as a side
    // that counts 10 files and holds 8.
    if (broken_header != codes.end()) {
      wrong_code(*broken_header, s);
    } else if (side.counted_file_missing_at && !side.cut && !full_told) {
      found_.push_back(make(id::count_above_files, s, std::nullopt,
                            format("the side counts %d files and holds %d", side.file_count(), held)));
    }
    if (hidden > 0) {
      found_.push_back(make(id::hidden_files, s, std::nullopt,
                            format("the side holds %d file%s after the %d it counts", hidden, plural(hidden),
                                   side.file_count())));
    }
    // What stands of a cut header block: its cut-short tells it.
    const bool cut_header_rest = side.cut && side.cut->block == disk::block_kind::file_header;
    if (!side.rest.empty() && !cut_header_rest) {
      found_.push_back(make(id::rest_after_files, s, std::nullopt,
                            format("the side holds %zu more byte%s after its files, from %llx", side.rest.size(),
                                   plural(static_cast<std::int64_t>(side.rest.size())),
                                   static_cast<unsigned long long>(side.files_end))));
    }
    cut_values(side, s);
    // One bit for each value that a file's number byte can take, made anew for every side, as the
    // same number on two sides is no clash.
    std::bitset<256> numbers;
    // A file that the image's end cuts is passed over whole: its missing bytes are padding, and a
    // CRC or block code worked out from them would say nothing of the disk.
    for (std::size_t f = 0; f < side.files.size(); ++f) {
      const disk::disk_file& file = side.files[f];
      const int at = static_cast<int>(f);
      // Its cut-short is the side's.
      if (file.bytes_past_end > 0) continue;
      if (const auto c = code_of_file(f); c != codes.end()) wrong_code(*c, s);
      crc(file.header_crc, s, at);
      crc(file.data_crc, s, at);
      // Tested before the number is set, or every file would clash with itself. The later file
      // gets the finding: of the numbers 01, 02, 01 only the third is told.
      if (numbers.test(file.number())) {
        found_.push_back(make(id::file_number_twice, s, at,
                              format("a file before it on the side is numbered %02X too: the split would save both "
                                     "to %s",
                                     file.number(), file_names::shown_name(file_names::dump_file_name(file.number(), letter)).c_str())));
      }
      numbers.set(file.number());
      past_memory(file, s, at);
    }
    // The outcome was worked out for one side alone, and its file indexes mean nothing on another.
    if (boot_.side == static_cast<std::size_t>(s)) boot(side, s);
  }

  // The values of the side's blocks that its file list cannot hold whole,
  // of the blocks that the image holds whole: the merge of the split writes
  // others.
  void cut_values(const disk::side& side, int s) {
    for (const list::cut_value& cut : list::cut_values(side)) {
      // A file's value is skipped when that file runs past the image's end, a side's value when
      // its header is cut: either might come from the padding.
      if (cut.file ? side.files[*cut.file].bytes_past_end > 0 : side.header_cut()) continue;
      const std::optional<int> file = cut.file ? std::optional(static_cast<int>(*cut.file)) : std::nullopt;
      found_.push_back(make(id::list_cuts_value, s, file, cut_value_message(cut)));
    }
  }

  static std::string cut_value_message(const list::cut_value& cut) {
    const std::string rest =
        format(" is %02x; the file list holds only its first digit, so the merge of the split writes %02x",
               cut.value, cut.kept);
    // Whether a file is set must be asked first: field is an index into the file record or the
    // side record, and the same number names different fields in the two.
    if (cut.file) {
      if (cut.field == list::file_record::type) return "its type" + rest;
      return "its " + std::string(list::file_record::layout.fields[cut.field].key) + " value" + rest;
    }
    if (cut.field == list::side_record::side_number) return "the side number" + rest;
    if (cut.field == list::side_record::disk_number) return "the disk number" + rest;
    return "the " + std::string(list::side_record::layout.fields[cut.field].key) + " value" + rest;
  }

  // Where the file's data leave the memory it loads into, by the rule the
  // merge's report reads too.
  void past_memory(const disk::disk_file& file, int s, int at) {
    // Judged by the number of data bytes held, not by the header's size field. No fault means that
    // the data stay within the memory they load into.
    const auto fault = disk::memory_fault_of(file.type(), file.load_address(), static_cast<std::int64_t>(file.data.size()));
    if (!fault) return;
    const auto hex = [](std::int64_t a) { return static_cast<unsigned long long>(a); };
    std::string message;
    switch (fault->kind) {
      case disk::memory_fault_kind::past_last_address:
        message = format("its data run past %04llx, the end of the address space", hex(disk::last_address));
        break;
      case disk::memory_fault_kind::past_memory_end:
        // Both ends are the last addresses inside their ranges. In a memory that ends at dfff, 20
        // (hex) bytes loaded at dff0 would end at e00f.
        message = format("its data end at %04llx, past %04llx, the end of the memory it loads into",
                         hex(fault->range.last), hex(fault->memory.last));
        break;
      // The memory here is the ROM itself, so the address printed is the last one before it: dfff
      // if the ROM begins at e000.
      case disk::memory_fault_kind::into_bios_rom:
        message = "its data load at " + disk::range_text(fault->range) +
                  format(", past %04llx, into the BIOS's ROM, which keeps none of them", hex(fault->memory.first - 1));
        break;
    }
    found_.push_back(make(id::past_memory, s, at, message));
  }

  // The side the BIOS boots, as its power-on goes: the files it loads,
  // which of them leave the licence data, and where it stops.
  void boot(const disk::side& side, int s) {
    // The side's cut-short says it: nothing judged from the padding.
    if (boot_.end == power_on::ending::cut_short) return;
    const char letter = disk::side_letter(s);
    // The outcome gives files as positions on the side; messages name them by their dump files, as
    // the split saves them.
    const auto name = [&](std::size_t f) {
      return file_names::shown_name(file_names::dump_file_name(side.files[f].number(), letter));
    };
    // Joins the names as a sentence does: one stands alone, two become "x and y", three "x, y and
    // z". An empty list gives an empty text, so callers check for that where it matters.
    const auto names = [&](const std::vector<std::size_t>& files) {
      std::string out;
      for (std::size_t i = 0; i < files.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + name(files[i]);
      }
      return out;
    };
    // These errors stop the BIOS before it reaches the first file. A line about loaded files would
    // then say 0 and mislead, so it is left out.
    const bool before_files = boot_.error == power_on::error_check_text ||
                              boot_.error == power_on::error_disk_info_code ||
                              boot_.error == power_on::error_file_amount_code;
    if (!before_files) {
      const auto loaded = static_cast<int>(boot_.loaded.size());
      std::string message = format("at power-on the BIOS loads %d file%s of ID up to %02X", loaded, plural(loaded),
                                   side.byte(disk::boot_file));
      for (std::size_t i = 0; i < boot_.loaded.size(); ++i) message += (i == 0 ? ": " : ", ") + name(boot_.loaded[i]);
      // Added only when the licence data are there in full; more than one file may have written
      // parts of them, hence the list and the verb's two forms.
      if (boot_.licence_data()) {
        const auto from = boot_.licence_files();
        message += "; " + names(from) + (from.size() == 1 ? " loads" : " load") + " the licence data at 2800-28df";
      }
      found_.push_back(make(id::boot_files, s, std::nullopt, message));
    }
    if (boot_.skip) {
      std::string message = name(*boot_.skip) +
                            " writes into the PPU's registers (2000-3fff), which cuts the boot short before the "
                            "licence check";
      // Takes loaded to be the first part of boot_files, in the same order, with the skipping file
      // as its last. With 4 boot files and 2 loaded, the last two are named. If the two lists ever
      // differed in order, this would name the wrong files.
      const std::vector<std::size_t> after(boot_.boot_files.begin() + static_cast<std::ptrdiff_t>(boot_.loaded.size()),
                                           boot_.boot_files.end());
      if (!after.empty()) message += "; the BIOS does not load the boot files after it, " + names(after);
      found_.push_back(make(id::licence_check_skipped, s, std::nullopt, message));
    }
    // From here on only a boot that ended in an error. An ending without one has been told in full
    // by the findings above.
    if (boot_.end != power_on::ending::stopped) return;
    switch (boot_.error) {
      case power_on::error_licence: {
        // Set whenever the error is the licence's, which is what lets it be read without a test. A
        // fault that spans the whole area is told as the licence data, a smaller one by its own
        // addresses, such as "2850-28df of the licence data at 2800-28df".
        const disk::address_range& hole = *boot_.licence_fault;
        const std::string what = hole.first == power_on::licence_area.first && hole.last == power_on::licence_area.last
                                     ? "the licence data at 2800-28df"
                                     : format("%04llx-%04llx of the licence data at 2800-28df",
                                              static_cast<unsigned long long>(hole.first),
                                              static_cast<unsigned long long>(hole.last));
        found_.push_back(make(id::no_licence_file, s, std::nullopt,
                              "no boot file loads " + what + " and none skips the check: the BIOS stops with error 20"));
        return;
      }
      case power_on::error_check_text:
        found_.push_back(make(id::boot_stops, s, std::nullopt,
                              "the disk information block does not hold *NINTENDO-HVC*: the BIOS stops with error 21"));
        return;
      default:
        // A block's code, 22 to 25: its block-code finding says so.
        return;
    }
  }

  const disk::image& model_;
  const file_names::name_rules& names_;
  // The layout of a side in this image's form, from which block positions and lengths are taken;
  // plain and QD sides differ in it.
  disk::side_form form_;
  // Worked out once, in the constructor; its side decides which call of read_side() goes on to
  // boot().
  power_on::outcome boot_;
  // Filled by loader_rules() and read by read_side().
  std::vector<int> full_count_told_;  // sides whose count above the files FDSKey refuses
  std::vector<finding> found_;
};

}  // namespace

std::string_view severity_name(severity level) {
  switch (level) {
    case severity::note:
      return "note";
    case severity::warning:
      return "warning";
    case severity::error:
      return "error";
  }
  return "";
}

// The span looks into the constant table, so it stays valid for as long as the program runs.
std::span<const code_entry> codes() { return table; }

// The letter must be that of the given side, as it goes into the names of the dump files. Only a
// data block's code uses wrong.file; the other three kinds return before it is read, so it may be
// unset for them.
std::string wrong_code_message(const disk::wrong_code& wrong, const disk::side& side, char letter) {
  using disk::block_kind;
  const std::string codes = format("code is %02x, not %02x", wrong.held, wrong.own());
  const std::string stops = format(": the BIOS stops with error %d", wrong.bios_error());
  switch (wrong.block) {
    case block_kind::disk_info:
      return "the disk information block's " + codes + stops;
    case block_kind::file_amount:
      return "the file amount block's " + codes + stops;
    case block_kind::file_header:
      // The header that could not be read belongs to the file after the last counted one held:
      // with 3 held, it is counted file 4.
      return format("where its counted file %d begins, at %llx, the header block's ", side.counted_files_held() + 1,
                    static_cast<unsigned long long>(wrong.at)) +
             codes + stops + " there; the split keeps the bytes from there in " +
             file_names::shown_name(file_names::rest_file_name(letter));
    case block_kind::file_data:
      break;
  }
  const disk::disk_file& file = side.files.at(*wrong.file);
  // A hidden file's code never stops the BIOS, so the error number prepared above is left out
  // here.
  if (!wrong.read_by_bios) return "its data block's " + codes + "; the BIOS reads no hidden file";
  return "its data block's " + codes + stops + " reading " +
         file_names::shown_name(file_names::dump_file_name(file.number(), letter));
}

// Tells whether a side is to be called one without a disk information block. A side with the right
// text but a wrong code is not: the block is there, and only its code is off.
bool told_without_disk_info(const disk::image& model, std::size_t side_index) {
  const disk::side& side = model.sides.at(side_index);
  if (side.begins_with_disk_info || side.holds_disk_info_text()) return false;
  // With the header whole, nothing can excuse the missing text.
  if (!side.header_cut()) return true;
  // Cut inside the text: the code and what the image holds of the text.
  const std::int64_t held = std::min<std::int64_t>(1 + disk::nintendo_text.size(), model.size - side.start);
  // The code comes before the text, so even a very short piece of a side can be judged by it.
  if (side.disk_info_code() != disk::disk_info_block_code) return true;
  // Compares only what the image really holds. If it ends 5 bytes into the side, the code and
  // "*NIN" are there, and bytes 1 to 4 are checked against the text's first 4 characters. When all
  // agree the answer is false, and the side is told as cut short rather than as no disk side.
  for (std::int64_t i = 1; i < held; ++i) {
    if (side.byte(static_cast<int>(i)) != static_cast<std::uint8_t>(disk::nintendo_text[static_cast<std::size_t>(i - 1)])) {
      return true;
    }
  }
  return false;
}

// For an image that could not be read at all: there is no model to go through, so the reader is
// not used and the finding has no place.
finding cannot_read(std::string_view why) { return make(id::cannot_open, std::nullopt, std::nullopt, std::string(why)); }

// The reader lives only for this call, and the list returned is a copy of its own, free of the
// model's lifetime as far as the reader goes.
std::vector<finding> findings_of(const disk::image& model, const file_names::name_rules& names) {
  return reader(model, names).run();
}

// Compares severities by their order in the enum, so they must be declared from mildest to worst.
// No findings give nothing, which is not the same as a note.
std::optional<severity> worst(std::span<const finding> found) {
  std::optional<severity> most;
  for (const finding& f : found) {
    if (!most || f.level > *most) most = f.level;
  }
  return most;
}

}  // namespace check

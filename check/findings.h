// What a check tells of an image: each finding with its stable code, its
// severity and its place (the image, a side or a file), read from the disk
// model as decode() found it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/disk_model.h"
#include "shared/file_names.h"

namespace check {

// An error makes the image no disk, or a wrong one; a warning is what a
// loader, a device, the BIOS or the split refuses or reads wrong; a note
// breaks nothing.
enum class severity { note, warning, error };

std::string_view severity_name(severity level);

// Every code that a check gives, with its severity and the loaders it
// concerns, as the manual page lists them.
struct code_entry {
  std::string_view code;
  severity level;
  std::string_view concerns;  // the loaders, devices or programs; "" for none
};
std::span<const code_entry> codes();

struct finding {
  std::string_view code;
  severity level = severity::note;
  std::optional<int> side;  // index; nothing for the image's own
  std::optional<int> file;  // index in the side's files, from 0
  std::string message;
};

// What the BIOS makes of a block whose code is not the block's own, as
// the check and the split word it: "its data block's code is 07, not 04:
// the BIOS stops with error 25 reading 03.dka".
std::string wrong_code_message(const disk::wrong_code& wrong, const disk::side& side, char letter);

// Whether the side is told as one that does not begin with a disk
// information block, by the check and the split alike: its
// *NINTENDO-HVC* does not stand, as far as the image holds it. A wrong
// code before a text that stands is no such side: its block-code
// finding tells it.
bool told_without_disk_info(const disk::image& model, std::size_t side);

// The finding of an image that could not be read.
finding cannot_read(std::string_view why);

// Every finding of the image, the image's own first, then each side's,
// each side's own before its files'; `names` tell which side letters can
// name dump files on the system the split runs on.
std::vector<finding> findings_of(const disk::image& model, const file_names::name_rules& names);

// The worst severity of the findings; nothing when there are none.
std::optional<severity> worst(std::span<const finding> found);

}  // namespace check

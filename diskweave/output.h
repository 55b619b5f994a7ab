// The files that the merge writes: each goes to a new file that replaces
// its name only when it is whole on disk.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "diskweave/messages.h"
#include "platform/console.h"
#include "front_door/files.h"
#include "front_door/files_read.h"

namespace weave {

// A new file that replaces `name` when it is closed; nothing, reported,
// when the name cannot be written.
std::unique_ptr<files::output_file> open_replacing(files::file_system& fs, console::console& con,
                                                   const std::string& name);

// Writes data over `name`, unless `may_replace` refuses the file that the
// name stands for at the rename: `report_refused` then says why. False when
// refused, or, reported, when the file cannot be opened or written.
template <typename check, typename report>
bool write_replacing(files::file_system& fs, console::console& con, const std::string& name,
                     std::span<const std::uint8_t> data, check may_replace, report report_refused) {
  auto file = open_replacing(fs, con, name);
  if (!file) return false;
  bool refused = false;
  const bool written = file->write(data);
  const bool closed = file->close([&](const std::optional<files::file_identity>& older) {
    refused = !may_replace(older);
    return !refused;
  });
  if (refused) {
    report_refused();
    return false;
  }
  if (written && closed) return true;
  report_cannot_write(con, name);
  return false;
}

// The new image's name and its file, which never replaces a file that the
// merge reads.
class output {
 public:
  output(files::file_system& fs, console::console& con, std::string name)
      : fs_(fs), con_(con), name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Whether the name stands for no file that the merge reads; reported
  // when it does.
  bool name_allowed() const;
  // Whether the name can be written at all (a folder, a read-only file, a
  // folder that takes no new file); the name is left as it was.
  bool can_be_created() const;
  // The image over the name, unless the name now stands for a file in
  // `read`; false, reported, when it is not written.
  bool write(std::span<const std::uint8_t> image, const runs::read_set& read) const;

 private:
  bool report_replaced(runs::file_read replaced) const;

  files::file_system& fs_;
  console::console& con_;
  std::string name_;
};

}  // namespace weave

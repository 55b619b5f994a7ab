// The files that the merge writes: each goes to a new file that replaces
// its name only when it is whole on disk.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "diskweave/messages.h"
#include "front_door/files.h"
#include "front_door/files_read.h"

namespace weave {

// A new file that replaces `name` when it is closed; nothing when the
// name cannot be written, `why` then saying why.
std::unique_ptr<files::output_file> open_replacing(files::file_system& fs, const std::string& name,
                                                   std::optional<stop>& why);

// Writes data to the file opened to replace `name` and closes it, unless
// `refusal`, given the file that the name stands for at the rename, says
// why it may not be replaced. Nothing when the data are in place;
// `warning` then holds what the user should know of it, if anything.
template <typename check>
std::optional<stop> write_replacing(files::output_file& file, const std::string& name,
                                    std::span<const std::uint8_t> data, check refusal, std::string& warning) {
  std::optional<stop> refused;
  const bool written = file.write(data);
  const bool closed = file.close([&](const std::optional<files::file_identity>& older) {
    refused = refusal(older);
    return !refused;
  });
  if (refused) return refused;
  if (!written || !closed) return cannot_write(name, file.failure());
  if (file.folder_unflushed()) warning = folder_not_flushed(name);
  return std::nullopt;
}

// The same, the file opened first.
template <typename check>
std::optional<stop> write_replacing(files::file_system& fs, const std::string& name,
                                    std::span<const std::uint8_t> data, check refusal, std::string& warning) {
  std::optional<stop> why;
  auto file = open_replacing(fs, name, why);
  if (!file) return why;
  return write_replacing(*file, name, data, refusal, warning);
}

// The new image's name and its file, which never replaces a file that the
// merge reads.
class output {
 public:
  output(files::file_system& fs, std::string name) : fs_(fs), name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Why the name may not be written: it stands for a file that the merge
  // reads.
  std::optional<stop> name_refused() const;
  // Opens the new file that the image is written to, before the walk, so
  // that a name that cannot be written (a folder, a read-only file, a
  // folder that takes no new file) is told before anything of the list.
  std::optional<stop> open();
  // The image over the name, unless the name now stands for a file in
  // `read`.
  std::optional<stop> write(std::span<const std::uint8_t> image, const runs::read_set& read);
  // What the user should know of the image written, if anything.
  const std::string& warning() const { return warning_; }

 private:
  files::file_system& fs_;
  std::string name_;
  std::unique_ptr<files::output_file> file_;
  std::string warning_;
};

}  // namespace weave

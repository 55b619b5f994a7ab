#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "front_door/files.h"

namespace carve {

// A file that a run builds in memory and puts on disk as it goes: the bytes
// built so far are written before each wait (so that a run ended there
// leaves them) and at the end. Write failures are kept until close().
class file_in_progress {
 public:
  // Takes the file opened for it; false when there is none.
  bool open(std::unique_ptr<files::output_file> file);
  bool is_open() const { return file_ != nullptr; }
  // Writes what `all`, the whole file as built so far, holds past the bytes
  // already written.
  void write_so_far(std::span<const std::uint8_t> all);
  // Writes what `all` holds past the bytes already written, and puts the
  // file on disk; false when a write or the flush failed.
  bool put_on_disk(std::span<const std::uint8_t> all);
  // Writes data over bytes already written.
  void write_at(std::uint64_t pos, std::span<const std::uint8_t> data);
  // Writes the rest and closes; false when any write or the close failed.
  bool close(std::span<const std::uint8_t> all);

 private:
  std::unique_ptr<files::output_file> file_;
  std::size_t written_ = 0;
  bool started_ = false;
  bool ok_ = true;
};

}  // namespace carve

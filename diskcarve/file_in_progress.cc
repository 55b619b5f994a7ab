#include "diskcarve/file_in_progress.h"

#include <utility>

namespace carve {

bool file_in_progress::open(std::unique_ptr<files::output_file> file) {
  file_ = std::move(file);
  return is_open();
}

void file_in_progress::write_so_far(std::span<const std::uint8_t> all) {
  if (!file_ || (started_ && written_ == all.size())) return;
  // The first write happens even when nothing is built yet: it is the one
  // that replaces an earlier file of the name, so that a run ended at this
  // wait leaves none of its bytes.
  ok_ = file_->write(all.subspan(written_)) && ok_;
  written_ = all.size();
  started_ = true;
}

bool file_in_progress::put_on_disk(std::span<const std::uint8_t> all) {
  write_so_far(all);
  ok_ = file_ && file_->flush() && ok_;
  return ok_;
}

void file_in_progress::write_at(std::uint64_t pos, std::span<const std::uint8_t> data) {
  ok_ = file_ && file_->write_at(pos, data) && ok_;
}

bool file_in_progress::close(std::span<const std::uint8_t> all) {
  if (!file_) return ok_;
  write_so_far(all);
  ok_ = file_->close() && ok_;
  file_.reset();
  return ok_;
}

}  // namespace carve

#include "front_door/split_end.h"

namespace runs {

split_end put_split_in_place(files::file_system& fs, const std::string& list_name, std::span<const std::uint8_t> list,
                             const std::optional<files::file_identity>& kept) {
  split_end end;
  auto file = fs.replace(list_name, end.why);
  if (!file) {
    end.failed = split_end::step::list_refused;
    return end;
  }
  // The whole list goes on disk with the dump files, in one flush where the
  // system flushes a file system at once; its rename comes after.
  file->flush_when_closed();
  const bool written = file->write(list);
  if (!file->ready() || !written) {
    end.failed = split_end::step::list;
    end.why = file->failure();
    return end;
  }
  if (!fs.flush_pending()) {
    file->abandon();
    end.failed = split_end::step::dump_files;
    end.why = fs.calls().last_cause();
    return end;
  }
  // The folder's entries of the dump files (and the removal of an older
  // rest file) before the rename; a folder that cannot be flushed is told
  // after it, which meets the same folder.
  const bool folder_flushed = fs.calls().flushes_file_systems() || fs.calls().flush_folder(list_name);
  if (!file->close([&](const std::optional<files::file_identity>& older) { return !kept || older != kept; })) {
    end.failed = split_end::step::list;
    end.why = file->failure();
    return end;
  }
  end.folder_unflushed = !folder_flushed || file->folder_unflushed();
  return end;
}

}  // namespace runs

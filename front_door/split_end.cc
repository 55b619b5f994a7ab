#include "front_door/split_end.h"

namespace runs {

split_end put_split_in_place(files::file_system& fs, const std::string& list_name, std::span<const std::uint8_t> list,
                             const std::optional<files::file_identity>& kept) {
  split_end end;
  if (!fs.flush_pending()) {
    end.failed = split_end::step::dump_files;
    end.why = fs.calls().last_cause();
    return end;
  }
  // A folder that cannot be flushed (one that cannot be opened) is told
  // after the list's rename, which meets the same folder.
  const bool folder_flushed = fs.calls().flush_folder(list_name);
  auto file = fs.replace(list_name, end.why);
  if (!file) {
    end.failed = split_end::step::list_refused;
    return end;
  }
  const bool written = file->write(list);
  if (!written || !file->close([&](const std::optional<files::file_identity>& older) {
        return !kept || older != kept;
      })) {
    end.failed = split_end::step::list;
    end.why = file->failure();
    return end;
  }
  end.folder_unflushed = !folder_flushed || file->folder_unflushed();
  return end;
}

}  // namespace runs

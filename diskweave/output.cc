/*
 * Opens the new image's file early and puts it in place late. `open` must succeed before `write`,
 * which keeps the name from replacing a file that the merge has read. That check comes twice, by
 * name in `name_refused` and by file identity at the rename, since the name may stand for another
 * file by then.
 */
#include "diskweave/output.h"

#include "front_door/answers.h"

namespace weave {

std::unique_ptr<files::output_file> open_replacing(files::file_system& fs, const std::string& name,
                                                   std::optional<stop>& why) {
  if (const auto too_long = console::too_long_line(name)) {
    why = name_too_long(name, *too_long);
    return nullptr;
  }
  // The cause told if `replace` fails without setting one.
  files::cause refusal = files::cause::not_writable;
  auto file = fs.replace(name, refusal);
  if (file) return file;
  why = cannot_create(name, refusal);
  return nullptr;
}

std::optional<stop> output::name_refused() const {
  const runs::file_read replaced = runs::file_replaced_by(fs_, name_);
  if (replaced == runs::file_read::none) return std::nullopt;
  return image_would_replace(name_, runs::what_it_is(replaced));
}

std::optional<stop> output::open() {
  std::optional<stop> why;
  file_ = open_replacing(fs_, name_, why);
  return why;
}

std::optional<stop> output::write(std::span<const std::uint8_t> image, const runs::read_set& read) {
  if (!file_) return cannot_write(name_, files::cause::other);
  // Moved out, so the file is released on return and a second `write` is refused.
  auto file = std::move(file_);
  return write_replacing(*file, name_, image, [&](const std::optional<files::file_identity>& older) -> std::optional<stop> {
    const runs::file_read replaced = read.which(older);
    if (replaced == runs::file_read::none) return std::nullopt;
    return image_would_replace(name_, runs::what_it_is(replaced));
  }, warning_);
}

}  // namespace weave

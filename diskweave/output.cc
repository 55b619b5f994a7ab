#include "diskweave/output.h"

namespace weave {

std::unique_ptr<files::output_file> open_replacing(files::file_system& fs, console::console& con,
                                                   const std::string& name) {
  if (!console::answer_fits(name)) {
    report_name_too_long(con, name);
    return nullptr;
  }
  files::open_refusal why = files::open_refusal::not_writable;
  auto file = fs.replace(name, why);
  if (file) return file;
  if (why == files::open_refusal::folder_refused) {
    report_folder_refused(con, name);
  } else {
    report_cannot_create(con, name);
  }
  return nullptr;
}

bool output::name_allowed() const { return report_replaced(runs::file_replaced_by(fs_, name_)); }

bool output::can_be_created() const {
  auto file = open_replacing(fs_, con_, name_);
  if (!file) return false;
  file->abandon();
  return true;
}

bool output::write(std::span<const std::uint8_t> image, const runs::read_set& read) const {
  runs::file_read replaced = runs::file_read::none;
  return write_replacing(
      fs_, con_, name_, image,
      [&](const std::optional<files::file_identity>& older) {
        replaced = read.which(older);
        return replaced == runs::file_read::none;
      },
      [&] { report_replaced(replaced); });
}

bool output::report_replaced(runs::file_read replaced) const {
  if (replaced == runs::file_read::none) return true;
  con_.print("ERROR! The new image cannot be named " + name_ + ":\n");
  con_.print(std::string(" it would replace ") + runs::what_it_is(replaced) + ".\n");
  return false;
}

}  // namespace weave

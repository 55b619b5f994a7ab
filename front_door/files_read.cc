/*
 * Sorts a file into the kinds of input that the runs read, so that an output can be refused before
 * it overwrites one. Two kinds of evidence are used: the form of a name, which works for files
 * that do not exist yet, and the identity of a file, which sees through links and other spellings.
 * Both paths share list_of() for the two lists. Every lookup goes through the file_system passed
 * in, and file_read::none means that nothing matched.
 */
#include "front_door/files_read.h"

#include "platform/path_rules.h"
#include "shared/list_layout.h"

namespace runs {

namespace {

// A side's rest file is read by the merge as its dump files are.
file_read input_of_form(std::string_view name) {
  if (file_names::has_dump_file_form(name)) return file_read::dump_file;
  if (file_names::has_rest_file_form(name)) return file_read::rest_file;
  return file_read::none;
}

file_read input_of_form_in_any_case(std::string_view name) {
  if (file_names::has_dump_file_form_in_any_case(name)) return file_read::dump_file;
  if (file_names::has_rest_file_form_in_any_case(name)) return file_read::rest_file;
  return file_read::none;
}

// Whether the name's folder is the current folder, however it is spelled.
bool in_current_folder(files::file_system& fs, const file_names::path_parts& parts) {
  const auto here = fs.identity(".");
  // Without the test of `here`, two identities that are both nothing would compare equal and pass
  // for the same folder.
  return here && fs.identity(parts.folder) == here;
}

// A list that does not exist has no identity, and nothing never equals `file`, so it cannot match.
file_read list_of(files::file_system& fs, const files::file_identity& file) {
  if (file == fs.identity(std::string(list::file_name))) return file_read::file_list;
  if (file == fs.identity(file_names::exceptions_file_name)) return file_read::exceptions_list;
  return file_read::none;
}

}  // namespace

file_read file_replaced_by(files::file_system& fs, const std::string& name, bool dump_files_count) {
  const std::string list_name(list::file_name);
  const auto parts = file_names::split_path(name);
  if (in_current_folder(fs, parts)) {
    if (file_names::same_name(parts.last, list_name)) return file_read::file_list;
    if (file_names::same_name(parts.last, file_names::exceptions_file_name)) return file_read::exceptions_list;
    // The form alone decides: "0B.dkb" is a dump file here even when no such file exists. When
    // dump files do not count, control goes on to the identity check.
    if (const file_read input = input_of_form(parts.last); dump_files_count && input != file_read::none) {
      return input;
    }
  }
  // A link, a short name, another letter case, a folder reached another way.
  const auto file = fs.identity(name);
  return file ? list_of(fs, *file) : file_read::none;
}

file_read folder_file_of(files::file_system& fs, const files::file_identity& file) {
  const file_read list = list_of(fs, file);
  if (list != file_read::none) return list;
  for (const std::string& entry : fs.current_folder_names()) {
    const file_read input = input_of_form_in_any_case(entry);
    // The form is tested first, so identities are looked up only for entries that could be inputs.
    if (input != file_read::none && fs.identity(entry) == file) return input;
  }
  return file_read::none;
}

file_read read_set::which(const std::optional<files::file_identity>& file) const {
  if (!file) return file_read::none;
  for (const auto& [known, what] : files_) {
    // If a file was added twice, the kind given first is the one told.
    if (known == *file) return what;
  }
  return file_read::none;
}

bool same_file(files::file_system& fs, const std::string& a, const std::string& b) {
  const auto first = fs.identity(a);
  const auto second = fs.identity(b);
  if (first && second) return first == second;
  // At least one name has no file yet, so only folder and last part can tell.
  const auto a_parts = file_names::split_path(a);
  const auto b_parts = file_names::split_path(b);
  return in_current_folder(fs, a_parts) && in_current_folder(fs, b_parts) &&
         file_names::same_name(a_parts.last, b_parts.last);
}

const char* what_it_is(file_read file) {
  switch (file) {
    case file_read::file_list:
      return "the file list";
    case file_read::exceptions_list:
      return "the exceptions list";
    case file_read::dump_file:
      return "a dump file";
    case file_read::rest_file:
      return "a rest file";
    case file_read::original_image:
      return "the image it is compared with";
    case file_read::none:
      break;
  }
  return "";
}

}  // namespace runs

// The files that the runs read, which nothing that a run writes may
// replace: the file list, the exceptions list, the dump files and the
// rest files.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "front_door/files.h"

namespace runs {

// The original image: the one a merge is compared with, which its patch
// starts from.
enum class file_read { none, file_list, exceptions_list, dump_file, rest_file, original_image };

// Which of them a file written under `name` would replace, told before
// anything is read: the list, the exceptions list or a dump or rest file
// by its name in the current folder, however the folder is spelled, and
// the two lists by identity too. Dump files count only where asked (the
// exceptions list writes them).
file_read file_replaced_by(files::file_system& fs, const std::string& name, bool dump_files_count = true);

// Which of the current folder's lists, dump files and rest files the file
// is: each of them is looked at.
file_read folder_file_of(files::file_system& fs, const files::file_identity& file);

// The files that a run has read, each known by the identity of the file
// that was opened.
class read_set {
 public:
  void add(const files::file_identity& file, file_read what) { files_.emplace_back(file, what); }
  // Which of them the file is; none for no file.
  file_read which(const std::optional<files::file_identity>& file) const;

 private:
  std::vector<std::pair<files::file_identity, file_read>> files_;
};

// Whether two names stand for one file: by identity where both exist, and
// by their last parts where both are in the current folder.
bool same_file(files::file_system& fs, const std::string& a, const std::string& b);

// "the file list", "the exceptions list", "a dump file", "a rest file".
const char* what_it_is(file_read file);

}  // namespace runs

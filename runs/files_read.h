// The files that the runs read, which nothing that a run writes may
// replace: the file list, the exceptions list and the dump files.
#pragma once

#include <string>

#include "platform/files.h"

namespace runs {

enum class file_read { none, file_list, exceptions_list, dump_file };

// Which of them a file written under `name` would replace, however the name
// is spelled: a file of the current folder is known by its identity where
// it exists, and by its last part where it does not. Dump files count only
// where asked (the exceptions list writes them).
file_read file_replaced_by(files::file_system& fs, const std::string& name, bool dump_files_count = true);

// The same for a file already opened, by the identity of the file that the
// open found, so that nothing that changed between a look at the name and
// the open can make a run write into a file that it reads. `looked_at` is
// the file that the name stood for when file_replaced_by() looked at it:
// when the open found that one, the folder's dump files need no second look.
file_read file_opened_is(files::file_system& fs, files::output_file& opened, bool dump_files_count = true,
                         const std::optional<files::file_identity>& looked_at = std::nullopt);

// Whether the opened file is the file that the name stands for.
bool opened_is(files::file_system& fs, files::output_file& opened, const std::string& name);

// Whether two names stand for one file: by identity where both exist, and
// by their last parts where both are in the current folder.
bool same_file(files::file_system& fs, const std::string& a, const std::string& b);

// "the file list", "the exceptions list", "a dump file".
const char* what_it_is(file_read file);

}  // namespace runs

// The files that a merge reads, which nothing that it writes may replace:
// the file list, the exceptions list and the dump files, a side's rest file
// among them.
#pragma once

#include <string>

#include "shared/files.h"

namespace weave {

enum class file_read { none, file_list, exceptions_list, dump_file };

// Which of them a file written under `name` would replace, however the name
// is spelled: a file of the current folder is known by its identity where
// it exists, and by its last part where it does not. Dump files count only
// where asked (the exceptions list writes them).
file_read file_replaced_by(files::file_system& fs, const std::string& name, bool dump_files_count = true);

// "the file list", "the exceptions list", "a dump file".
const char* what_it_is(file_read file);

}  // namespace weave

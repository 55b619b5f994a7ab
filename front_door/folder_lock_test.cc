#include "front_door/folder_lock.h"

#include <gtest/gtest.h>

#include "tests/memory_console.h"
#include "tests/memory_files.h"

namespace {

using records = std::vector<std::string>;

TEST(FolderLock, AFreeFolderIsLockedWithoutAWordAndLetGoOnce) {
  files::memory_file_system fs;
  console::memory_console con;
  {
    runs::folder_lock lock(fs, con);
    EXPECT_EQ(fs.record, (records{"lock ."}));
    lock.release();
    lock.release();
  }
  EXPECT_EQ(fs.record, (records{"lock .", "unlock ."}));
  EXPECT_EQ(con.output, "");
}

// Another run works in the folder: the run says so once, then waits for
// the lock, which it holds until it lets it go.
TEST(FolderLock, AFolderThatAnotherRunHoldsIsWaitedForAfterOneLine) {
  for (const std::string folder : {".", "../shared/"}) {
    SCOPED_TRACE(folder);
    files::memory_file_system fs;
    fs.locked_by_another.insert(folder);
    console::memory_console con;
    {
      runs::folder_lock lock(fs, con, folder);
      EXPECT_EQ(con.output, "Waiting for the split or merge that works in this folder...\n");
    }
    EXPECT_EQ(fs.record, (records{"wait lock " + folder, "lock " + folder, "unlock " + folder}));
    EXPECT_EQ(con.pauses, 0);
  }
}

}  // namespace

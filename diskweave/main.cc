#include "diskweave/weave.h"

int main() {
  files::real_file_system fs;
  console::real_console con;
  return weave::run(fs, con);
}

#include "diskcarve/carve.h"

int main() {
  files::real_file_system fs;
  console::real_console con;
  return carve::run(fs, con);
}

// The check on any image: every finding has a place the image holds, a
// code of the table with its own severity, and the image's document is
// text whatever bytes its names hold.
#include <cstdint>
#include <cstdlib>

#include "check/catalogue.h"
#include "check/finding_lines.h"
#include "check/findings.h"
#include "platform/path_rules.h"
#include "shared/disk_layout.h"

namespace {

void hold(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  const disk::image model = disk::decode(image, disk::splitter_sees_image_header(disk::byte_view(image).at(0)));
  const auto found = check::findings_of(model, path_rules::this_system);
  for (const check::finding& f : found) {
    bool listed = false;
    for (const check::code_entry& entry : check::codes()) listed |= entry.code == f.code && entry.level == f.level;
    hold(listed);
    if (f.side) {
      hold(*f.side >= 0 && static_cast<std::size_t>(*f.side) < model.sides.size());
      if (f.file) hold(static_cast<std::size_t>(*f.file) < model.sides[static_cast<std::size_t>(*f.side)].files.size());
    } else {
      hold(!f.file);
    }
    hold(check::finding_line("game.fds", &model, f).ends_with("]\n"));
  }
  hold(found.empty() == !check::worst(found).has_value());
  const std::string text = check::json_text(check::catalogue("game.fds", &model, image, found, 0));
  hold(!nlohmann::ordered_json::parse(text, nullptr, false).is_discarded());
  // Written a side at a time, the same text.
  std::string written;
  check::write_catalogue("game.fds", &model, image, found, 0, 0, [&](const std::string& part) { written += part; });
  hold(written + "\n" == text);
  return 0;
}

#include "diskweave/check_run.h"

#include <string>
#include <vector>

#include "check/catalogue.h"
#include "check/findings.h"
#include "diskweave/dry_files.h"
#include "diskweave/weave.h"
#include "platform/exit_status.h"
#include "platform/path_rules.h"
#include "shared/disk_layout.h"
#include "shared/disk_model.h"

namespace weave {

namespace {

// The lines a run tells, kept for the document instead of shown.
class told_lines final : public console::console {
 public:
  void print(std::string_view text) override { text_ += text; }
  void wait() override {}
  std::optional<std::string> read_answer() override { return std::nullopt; }
  bool failed() override { return false; }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < text_.size()) {
      const std::size_t end = text_.find('\n', from);
      out.push_back(text_.substr(from, end == std::string::npos ? std::string::npos : end - from));
      if (end == std::string::npos) break;
      from = end + 1;
    }
    return out;
  }

 private:
  std::string text_;
};

int status_of(const merge_end& end) {
  if (end.stopped) return exit_status::failed;
  return end.warned ? exit_status::warnings : exit_status::ok;
}

// As diskcarve --check ends for an image of these findings.
int image_status_of(std::span<const check::finding> found) {
  const auto most = check::worst(found);
  if (most == check::severity::error) return exit_status::failed;
  if (most == check::severity::warning) return exit_status::warnings;
  return exit_status::ok;
}

}  // namespace

int check(files::file_system& fs, console::console& con, const program::settings& settings) {
  dry_file_system dry(fs);
  if (!settings.json) {
    const merge_end end = merge_to_check(dry, con, settings);
    if (end.stopped) con.print(end.stopped->message);
    con.print("Checked: nothing was written.\n");
    return status_of(end);
  }
  told_lines told;
  const merge_end end = merge_to_check(dry, told, settings);
  const int status = status_of(end);
  nlohmann::ordered_json document = {{"status", status}};
  document["stop"] = end.stopped ? nlohmann::ordered_json(end.stopped->message) : nullptr;
  document["told"] = told.lines();
  document["image"] = nullptr;
  if (const auto image = end.stopped ? std::nullopt : dry.written(end.output)) {
    const disk::image model = disk::decode(*image, disk::splitter_sees_image_header(disk::byte_view(*image).at(0)));
    const auto found = check::findings_of(model, path_rules::this_system);
    // The image's own status, as diskcarve --check gives it.
    document["image"] = check::catalogue(end.output, &model, *image, found, image_status_of(found));
  }
  con.print(check::json_text(document));
  return status;
}

}  // namespace weave

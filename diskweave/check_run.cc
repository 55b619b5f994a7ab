#include "diskweave/check_run.h"

#include <algorithm>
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
#include "shared/text.h"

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
      // Text that ends in a newline adds no empty last line, and a last line without one is kept:
      // "a\n\nb" gives "a", "" and "b".
      out.push_back(text_.substr(from, end == std::string::npos ? std::string::npos : end - from));
      if (end == std::string::npos) break;
      from = end + 1;
    }
    return out;
  }

 private:
  std::string text_;
};

// As diskcarve --check ends for an image of these findings.
int image_status_of(std::span<const check::finding> found) {
  const auto most = check::worst(found);
  if (most == check::severity::error) return exit_status::failed;
  if (most == check::severity::warning) return exit_status::warnings;
  return exit_status::ok;
}

// The image the merge would write, as diskcarve --check reads it.
struct image_checked {
  bytes data;
  disk::image model;
  std::vector<check::finding> found;
  int status = exit_status::ok;
};

std::optional<image_checked> check_of_image(const dry_file_system& dry, const merge_end& end) {
  if (end.stopped) return std::nullopt;
  auto data = dry.written(end.output);
  if (!data) return std::nullopt;
  image_checked checked;
  checked.data = std::move(*data);
  checked.model = disk::decode(checked.data, disk::splitter_sees_image_header(disk::byte_view(checked.data).at(0)));
  checked.found = check::findings_of(checked.model, path_rules::this_system);
  checked.status = image_status_of(checked.found);
  return checked;
}

// What the check of the image would find that sets the status: "diskcarve
// --check would find 1 error in new.fds."; nothing for notes only.
std::string image_line(const std::string& name, std::span<const check::finding> found) {
  const auto of = [&](check::severity level, const char* what) -> std::string {
    const auto n = std::count_if(found.begin(), found.end(), [&](const check::finding& f) { return f.level == level; });
    if (n == 0) return {};
    return text::format("%lld %s%s", static_cast<long long>(n), what, n == 1 ? "" : "s");
  };
  const std::string errors = of(check::severity::error, "error");
  const std::string warnings = of(check::severity::warning, "warning");
  if (errors.empty() && warnings.empty()) return {};
  const std::string both = errors.empty() ? warnings : warnings.empty() ? errors : errors + " and " + warnings;
  return "diskcarve --check would find " + both + " in " + name + ".\n";
}

// A stop of the merge ends it with 1. Else the status is the check's of
// the image it would write, and a warning of the merge's own (a file grown
// over another, a field changed since the original) is a warning too: a
// script that reads 0 knows that neither has anything to tell.
int status_of(const merge_end& end, const std::optional<image_checked>& image) {
  if (end.stopped) return exit_status::failed;
  const int of_image = image ? image->status : exit_status::ok;
  if (of_image == exit_status::failed) return exit_status::failed;
  return end.warned || of_image == exit_status::warnings ? exit_status::warnings : exit_status::ok;
}

}  // namespace

int check(files::file_system& fs, console::console& con, const program::settings& settings) {
  dry_file_system dry(fs);
  told_lines told;
  const merge_end end = merge_to_check(dry, settings.json ? static_cast<console::console&>(told) : con, settings);
  const auto image = check_of_image(dry, end);
  const int status = status_of(end, image);
  if (!settings.json) {
    if (end.stopped) con.print(end.stopped->message);
    if (image) con.print(image_line(end.output, image->found));
    con.print("Checked: nothing was written.\n");
    return status;
  }
  nlohmann::ordered_json document = {{"status", status}};
  document["stop"] = end.stopped ? nlohmann::ordered_json(end.stopped->message) : nullptr;
  document["told"] = told.lines();
  document["image"] = nullptr;
  // The image's own status, as diskcarve --check gives it.
  if (image) document["image"] = check::catalogue(end.output, &image->model, image->data, image->found, image->status);
  con.print(check::json_text(document));
  return status;
}

}  // namespace weave

#include "shared/list_view.h"

#include <algorithm>

#include "shared/list_layout.h"

namespace list {

bool list_view::line_ends_at(std::int64_t pos) const { return holds_text(pos, line_end); }

std::int64_t list_view::line_number(std::int64_t pos) const {
  const auto end = data_.begin() + std::clamp<std::int64_t>(pos, 0, size());
  return 1 + std::count(data_.begin(), end, '\n');
}

}  // namespace list

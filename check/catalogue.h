// An image as a JSON document, for scripts: its form, header, sides with
// their disk information, each file with its CRC-32, each side's rest, and
// the check's findings with their codes, severities and places.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "check/findings.h"

namespace check {

// The image's document; `model` is nothing for an image that was not read,
// `image` the bytes read.
// `status` is the exit status its findings give.
nlohmann::ordered_json catalogue(std::string_view image_name, const disk::image* model,
                                 std::span<const std::uint8_t> image, std::span<const finding> found, int status);

// The document as text, its end included. Text that is not UTF-8 (a name
// on the disk, a name given) shows the replacement character; the bytes
// of the disk's names are in the document as numbers too.
std::string json_text(const nlohmann::ordered_json& document);
// The same document's text, as json_text() gives it without its end,
// written through `write` a side at a time, so that no more than a side
// of it is held; `level` deep in a document (1 in an array of them).
void write_catalogue(std::string_view image_name, const disk::image* model, std::span<const std::uint8_t> image,
                     std::span<const finding> found, int status, int level,
                     const std::function<void(const std::string&)>& write);

}  // namespace check

// Writing the disk model into an image: the blocks back to back, each
// followed by its CRC in the QD form, the rest, then the zero fill.
#include "shared/crc.h"
#include "shared/disk_model.h"

namespace disk {

namespace {

// Low byte first: 0x1234 goes out as 34 12.
void append_le16(bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Appends one side to the shared output. start_ is fixed at construction, so each side needs its
// own writer, made once the side before it is complete.
class side_writer {
 public:
  side_writer(bytes& out, const side_form& form) : out_(out), form_(form), start_(out.size()) {}

  void write(const side& s) {
    // Written separately because a QD side puts a CRC after each of the two.
    block(std::span(s.blocks).first(disk_info_block_size));
    block(std::span(s.blocks).subspan(disk_info_block_size));
    for (const disk_file& f : s.files) {
      // A copy, so the size field can follow the actual data without changing the model; it is set
      // before block() so that the CRC covers it.
      auto header = f.header;
      const std::span<const std::uint8_t> data = f.contents();
      header[file_size] = static_cast<std::uint8_t>(data.size() & 0xFF);
      header[file_size + 1] = static_cast<std::uint8_t>((data.size() >> 8) & 0xFF);
      block(header);
      const std::size_t data_block = out_.size();
      out_.push_back(f.data_code);
      out_.insert(out_.end(), data.begin(), data.end());
      end_block(data_block);
    }
    out_.insert(out_.end(), s.rest.begin(), s.rest.end());
    // Measured from start_, as out_ may already hold a header and earlier sides; an overlong side
    // pushes later ones back.
    const std::size_t side_end = start_ + static_cast<std::size_t>(form_.size);
    if (out_.size() < side_end) out_.resize(side_end, 0);
  }

 private:
  void block(std::span<const std::uint8_t> bytes_of_block) {
    const std::size_t start = out_.size();
    out_.insert(out_.end(), bytes_of_block.begin(), bytes_of_block.end());
    end_block(start);
  }

  // In a QD side the block from `start` on is followed by its CRC.
  void end_block(std::size_t start) {
    // The span runs to the end of out_, so nothing else may be appended between the block and this
    // call.
    if (form_.has_crcs()) append_le16(out_, crc::block_crc(std::span(out_).subspan(start)));
  }

  bytes& out_;
  const side_form& form_;
  std::size_t start_;
};

}  // namespace

bytes encode(const image& model, image_form form) {
  const side_form sides = side_form_of(form);
  bytes out;
  out.reserve((form == image_form::with_header ? image_header_size : 0) +
              model.sides.size() * static_cast<std::size_t>(sides.size));
  if (form == image_form::with_header) {
    // Built anew, not copied from model.header.
    out.assign(image_header_magic.begin(), image_header_magic.end());
    out.resize(image_header_size, 0);
    out[image_header_side_count] = static_cast<std::uint8_t>(model.sides.size());
  }
  for (const side& s : model.sides) side_writer(out, sides).write(s);
  return out;
}

std::int64_t blocks_end(const side& s, const side_form& form) {
  // With one 10-byte file: 58 + 27 = 85 in the plain form, 62 + 31 = 93 in QD.
  std::int64_t end = form.first_file_header();
  for (const disk_file& f : s.files) end += form.file_bytes(static_cast<std::int64_t>(f.contents().size()));
  return end;
}

}  // namespace disk

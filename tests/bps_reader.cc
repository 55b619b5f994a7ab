/*
 * Rebuilds a target from a source and a BPS patch, or returns the text of the first check that
 * fails. The three CRC32s in the last 12 bytes frame the work: the patch's and the source's are
 * checked before a number is read, the target's once the output is complete. Between them the
 * reader walks from the magic to those CRCs, and its bad flag stays set after a failed read, so
 * callers can test it after a group of reads.
 */
#include "tests/bps_reader.h"

#include <cstdint>

namespace fixture {

namespace {

// The CRC32 of zlib, a bit at a time: not the programs' code.
std::uint32_t crc32_bitwise(const std::uint8_t* data, std::size_t n) {
  std::uint32_t reg = 0xFFFFFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    reg ^= data[i];
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
  }
  return ~reg;
}

struct reader {
  const bytes& patch;
  std::size_t at = 0;
  std::size_t end;  // where the actions stop: the CRCs follow
  bool bad = false;

  std::uint8_t get() {
    if (at >= end) {
      bad = true;
      return 0;
    }
    return patch[at++];
  }
  // Seven bits a byte, lowest first; the high bit marks the last byte. Adding the shift after each
  // continued byte gives each value one encoding: 0xFF is 127, and 0x00 0x80 is 0 + 128 + 0 = 128.
  std::uint64_t number() {
    std::uint64_t n = 0;
    std::uint64_t shift = 1;
    for (int guard = 0; guard < 10; ++guard) {
      const std::uint8_t x = get();
      n += (x & 0x7f) * shift;
      if (x & 0x80) return n;
      shift <<= 7;
      n += shift;
    }
    bad = true;
    return 0;
  }
  // The low bit is the sign and the rest the magnitude: 5 gives -2, 4 gives 2.
  std::int64_t signed_number() {
    const std::uint64_t n = number();
    const auto magnitude = static_cast<std::int64_t>(n >> 1);
    return (n & 1) ? -magnitude : magnitude;
  }
};

std::uint32_t le32(const bytes& data, std::size_t at) {
  return static_cast<std::uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                    static_cast<std::uint32_t>(data[at + 3]) << 24);
}

}  // namespace

std::uint32_t crc32_of(const bytes& data) { return crc32_bitwise(data.data(), data.size()); }

std::variant<bytes, std::string> apply_bps(const bytes& source, const bytes& patch) {
  if (patch.size() < 4 + 3 + 12 || std::string(patch.begin(), patch.begin() + 4) != "BPS1") return "no BPS1 patch";
  const std::size_t footer = patch.size() - 12;
  // The patch's own CRC is the last four bytes and covers the other two, hence footer + 8.
  if (crc32_bitwise(patch.data(), footer + 8) != le32(patch, footer + 8)) return "the patch's CRC32 fails";
  if (crc32_bitwise(source.data(), source.size()) != le32(patch, footer)) return "the source's CRC32 fails";
  reader r{patch, 4, footer};
  const std::uint64_t source_size = r.number();
  const std::uint64_t target_size = r.number();
  const std::uint64_t metadata = r.number();
  if (r.bad || source_size != source.size()) return "the source's size differs";
  r.at += metadata;
  bytes target;
  // Both copy positions live across actions: an offset moves one from where the last copy of its
  // kind ended.
  std::int64_t src = 0;
  std::int64_t tgt = 0;
  while (r.at < footer) {
    const std::uint64_t data = r.number();
    const std::uint64_t kind = data & 3;
    const std::uint64_t length = (data >> 2) + 1;
    if (r.bad) return "an action runs into the CRCs";
    if (target.size() + length > target_size) return "the target grows past its size";
    switch (kind) {
      case 0:
        if (target.size() + length > source.size()) return "a source read past the source's end";
        target.insert(target.end(), source.begin() + static_cast<std::ptrdiff_t>(target.size()),
                      source.begin() + static_cast<std::ptrdiff_t>(target.size() + length));
        break;
      case 1:
        for (std::uint64_t i = 0; i < length; ++i) target.push_back(r.get());
        if (r.bad) return "a target read runs into the CRCs";
        break;
      case 2:
        src += r.signed_number();
        if (src < 0 || static_cast<std::uint64_t>(src) + length > source.size()) return "a source copy outside the source";
        target.insert(target.end(), source.begin() + src, source.begin() + src + static_cast<std::int64_t>(length));
        src += static_cast<std::int64_t>(length);
        break;
      case 3:
        tgt += r.signed_number();
        // Byte by byte, since a copy may read what it has just written: from AB, position 0 and
        // length 4 give ABABAB.
        for (std::uint64_t i = 0; i < length; ++i) {
          if (tgt < 0 || static_cast<std::size_t>(tgt) >= target.size()) return "a target copy at or past the output";
          target.push_back(target[static_cast<std::size_t>(tgt++)]);
        }
        break;
    }
  }
  if (target.size() != target_size) return "the target is not of its size";
  if (crc32_bitwise(target.data(), target.size()) != le32(patch, footer + 4)) return "the target's CRC32 fails";
  return target;
}

}  // namespace fixture

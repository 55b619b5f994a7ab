#include "shared/disk_layout.h"

#include <gtest/gtest.h>

#include "shared/crc.h"

namespace {

TEST(SideStart, CountsSidesOf65500BehindTheOptionalHeader) {
  EXPECT_EQ(disk::fds_form.side_start(0, false), 0);
  EXPECT_EQ(disk::fds_form.side_start(1, false), 65500);
  EXPECT_EQ(disk::fds_form.side_start(0, true), 16);
  EXPECT_EQ(disk::fds_form.side_start(1, true), 65516);
  EXPECT_EQ(disk::fds_form.side_start(254, true), 254LL * 65500 + 16);
}

TEST(SideLetter, FollowsCharacterCodesFromA) {
  EXPECT_EQ(disk::side_letter(0), 'a');
  EXPECT_EQ(disk::side_letter(1), 'b');
  EXPECT_EQ(disk::side_letter(26), '{');
  EXPECT_EQ(disk::side_letter(206), '/');
  EXPECT_EQ(disk::side_letter(159), '\0');
}

TEST(ImageHeaderTests, SplitterAndPrepassDisagreeOnLettersOtherThanF) {
  EXPECT_TRUE(disk::splitter_sees_image_header('F'));
  EXPECT_TRUE(disk::prepass_sees_image_header('F'));
  EXPECT_TRUE(disk::splitter_sees_image_header('G'));
  EXPECT_FALSE(disk::prepass_sees_image_header('G'));
  EXPECT_TRUE(disk::splitter_sees_image_header(0xFF));
  EXPECT_FALSE(disk::splitter_sees_image_header(0x40));
  EXPECT_FALSE(disk::splitter_sees_image_header(1));
}

TEST(ByteView, ReadsFFPastTheEndAndAtNegativePositions) {
  const bytes data{0x01, 0x34, 0x12};
  const disk::byte_view view(data);
  EXPECT_EQ(view.at(0), 0x01);
  EXPECT_EQ(view.at(3), 0xFF);
  EXPECT_EQ(view.at(-1), 0xFF);
  EXPECT_EQ(view.le16(1), 0x1234);
  EXPECT_EQ(view.le16(2), 0xFF12);
  EXPECT_EQ(view.run(1, 4), (bytes{0x34, 0x12, 0xFF, 0xFF}));
  EXPECT_EQ(view.run(-2, 3), (bytes{0xFF, 0xFF, 0x01}));
  EXPECT_EQ(view.run(10, 2), (bytes{0xFF, 0xFF}));
}

TEST(SideForm, QdBlocksAreEachFollowedByTwoCrcBytes) {
  EXPECT_EQ(disk::qd_form.side_start(0, false), 0);
  EXPECT_EQ(disk::qd_form.side_start(2, false), 2 * 65536);
  EXPECT_EQ(disk::fds_form.side_start(1, true), 65516);
  // Disk info block 0-55, CRC, file amount block 58-59, CRC, first file.
  EXPECT_EQ(disk::qd_form.file_amount_block(), 58);
  EXPECT_EQ(disk::qd_form.file_count(), 59);
  EXPECT_EQ(disk::qd_form.first_file_header(), 62);
  // File header block 0-15, CRC, data block code at 18, data from 19,
  // then the data block's CRC.
  EXPECT_EQ(disk::qd_form.file_data_block(), 18);
  EXPECT_EQ(disk::qd_form.file_data(), 19);
  EXPECT_EQ(disk::qd_form.file_bytes(10), 31);
  EXPECT_EQ(disk::fds_form.file_bytes(10), 27);
}

TEST(QdImage, IsKnownByTheFileAmountBlockAfterTheFirstCrcWhateverItsLength) {
  bytes side(65536, 0);
  side[58] = 2;
  EXPECT_TRUE(disk::is_qd_image(disk::byte_view(side)));
  bytes two = side;
  two.resize(2 * 65536, 0);
  EXPECT_TRUE(disk::is_qd_image(disk::byte_view(two)));
  // Cut short, or longer: still a QD image.
  bytes longer = side;
  longer.push_back(0);
  EXPECT_TRUE(disk::is_qd_image(disk::byte_view(longer)));
  bytes cut = side;
  cut.resize(3000);
  EXPECT_TRUE(disk::is_qd_image(disk::byte_view(cut)));
  // A plain side holds its file amount block at 56; a count of 0 with a
  // block code 2 after it at 58 is still a plain side.
  bytes plain = side;
  plain[56] = 2;
  EXPECT_FALSE(disk::is_qd_image(disk::byte_view(plain)));
  // Unless 56 and 57 are the disk info block's CRC, whose low byte is 2.
  bytes crc_of_two = side;
  for (int n = 0; n < 65536 && (crc::block_crc(std::span(crc_of_two).first(56)) & 0xFF) != 2; ++n) {
    crc_of_two[20] = static_cast<std::uint8_t>(n);
    crc_of_two[21] = static_cast<std::uint8_t>(n >> 8);
  }
  const std::uint16_t stored = crc::block_crc(std::span(crc_of_two).first(56));
  ASSERT_EQ(stored & 0xFF, 2);
  crc_of_two[56] = 2;
  crc_of_two[57] = static_cast<std::uint8_t>(stored >> 8);
  EXPECT_TRUE(disk::is_qd_image(disk::byte_view(crc_of_two)));
  bytes no_code = side;
  no_code[58] = 3;
  EXPECT_FALSE(disk::is_qd_image(disk::byte_view(no_code)));
  EXPECT_FALSE(disk::is_qd_image(disk::byte_view(bytes{})));
  EXPECT_EQ(disk::form_of(disk::byte_view(side), true).size, 65500);
  EXPECT_EQ(disk::form_of(disk::byte_view(side), false).size, 65536);
}

TEST(EndOfData, AfterTheLastNonZeroByteThatTheImageHolds) {
  const bytes data{9, 0, 5, 0, 7, 0, 0};
  const disk::byte_view view(data);
  EXPECT_EQ(disk::end_of_data(view, 1, 7), 5);
  EXPECT_EQ(disk::end_of_data(view, 1, 4), 3);
  EXPECT_EQ(disk::end_of_data(view, 5, 7), 5);
  // 0xFF past the image's end is not data.
  EXPECT_EQ(disk::end_of_data(view, 1, 100), 5);
  EXPECT_EQ(disk::end_of_data(view, 10, 100), 10);
}

}  // namespace

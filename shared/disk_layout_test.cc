#include "shared/disk_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(SideStart, CountsSidesOf65500BehindTheOptionalHeader) {
  EXPECT_EQ(disk::side_start(0, false), 0);
  EXPECT_EQ(disk::side_start(1, false), 65500);
  EXPECT_EQ(disk::side_start(0, true), 16);
  EXPECT_EQ(disk::side_start(1, true), 65516);
  EXPECT_EQ(disk::side_start(254, true), 254LL * 65500 + 16);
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

}  // namespace

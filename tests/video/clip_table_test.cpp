/*
 * Checks the clip catalogue against command numbers spelled out here, so a row lost, added or
 * repeated shows up. Two helpers build the expected sets; the tests walk the catalogue against
 * them, then look commands up one at a time.
 */
#include "title/video/clip_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using tavro::video::ClipCatalogue;
using tavro::video::ClipEntry;
using tavro::video::FindClip;

namespace {

// The video commands of the command table: 2, 8, 9, 21, 161 to 211 and 213 to 252.
std::set<int32_t> VideoCommands() {
  std::set<int32_t> s{2, 8, 9, 21};
  for (int32_t c = 161; c <= 211; ++c) s.insert(c);
  for (int32_t c = 213; c <= 252; ++c) s.insert(c);
  return s;
}

// Continuation pages of the command table: every return command other than 3 and 10 is one.
std::set<int32_t> ContinuationPages() {
  std::set<int32_t> s{14, 15, 16, 31, 32, 33, 35, 37, 38, 42, 44, 46, 47, 48, 50, 51, 53, 55, 56, 58, 60, 61};
  const std::vector<std::pair<int32_t, int32_t>> runs{
      {63, 63},   {65, 65},   {67, 67},   {69, 74},   {76, 76},   {78, 78},   {80, 80},   {82, 82},
      {84, 87},   {89, 89},   {91, 92},   {94, 95},   {97, 97},   {99, 99},   {101, 101}, {103, 103},
      {105, 108}, {110, 110}, {112, 113}, {115, 116}, {118, 118}, {120, 130}, {132, 132}, {134, 135},
      {137, 138}, {140, 144}, {146, 146}, {148, 155}};
  // Both ends of a run count: {69, 74} adds six pages, {63, 63} just one.
  for (auto [a, b] : runs) {
    for (int32_t c = a; c <= b; ++c) s.insert(c);
  }
  return s;
}

TEST(ClipTable, HoldsEveryVideoCommandOnceInCommandOrder) {
  const auto clips = ClipCatalogue();
  ASSERT_EQ(clips.size(), 95u);
  std::set<int32_t> commands;
  for (size_t i = 0; i < clips.size(); ++i) {
    commands.insert(clips[i].Command);
    // The set would swallow a repeated command; strictly rising neighbours rule that out. The 95
    // rows are 4 single commands, 51 from 161 to 211 and 40 from 213 to 252.
    if (i > 0) {
      EXPECT_LT(clips[i - 1].Command, clips[i].Command) << "row " << i;
    }
  }
  EXPECT_EQ(commands, VideoCommands());
}

TEST(ClipTable, PositionsAndReturnCommandsAreInRange) {
  std::set<std::pair<int32_t, int32_t>> pairs;
  const auto pages = ContinuationPages();
  for (const ClipEntry& e : ClipCatalogue()) {
    EXPECT_GE(e.StartPos, 1) << e.Command;
    EXPECT_LE(e.EndPos, 40036) << e.Command;
    EXPECT_LT(e.StartPos, e.EndPos) << e.Command;
    EXPECT_TRUE(e.ReturnCommand == 3 || e.ReturnCommand == 10 || pages.count(e.ReturnCommand))
        << e.Command << " returns to " << int{e.ReturnCommand};
    // Commands may share a stretch of video, so 95 rows come down to 30 distinct pairs.
    pairs.insert({e.StartPos, e.EndPos});
  }
  EXPECT_EQ(pairs.size(), 30u);
}

TEST(ClipTable, FindClipFindsVideoCommandsOnly) {
  for (const ClipEntry& e : ClipCatalogue()) {
    const ClipEntry* found = FindClip(e.Command);
    ASSERT_NE(found, nullptr) << e.Command;
    // Addresses are compared: an equal copy of the row would fail.
    EXPECT_EQ(found, &e);
  }
  // 160, 212 and 253 lie just outside the two long runs, where an off-by-one would show.
  for (int32_t c : {0, 1, 3, 10, 18, 19, 22, 156, 157, 158, 160, 212, 253, -1, 1000})
    EXPECT_EQ(FindClip(c), nullptr) << c;
}

}  // namespace

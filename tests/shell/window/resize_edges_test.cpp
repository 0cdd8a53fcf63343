/*
 * Holds resize_edge_at to one table of points in a fixed window, each with its expected edge or
 * none.
 */
#include "shell/window/resize_edges.hpp"

#include <gtest/gtest.h>

namespace orvex::shell {
namespace {

TEST(ResizeEdges, TheOuterBandGrabsItsBorderAndCornersGrabBoth) {
  using E = ResizeEdge;
  // Bands are half-open: 4.9 is West but 5 is not, and the far band starts at 1280 - 5 = 1275. A
  // corner wants one coordinate in a band and the other within 16, so (15, 2) is NorthWest and
  // (16, 2) North.
  struct Case {
    double x, y;
    std::optional<ResizeEdge> edge;
  };
  // A 1280 x 800 window, 5-pixel band, corners reaching 16 pixels along each border.
  const std::vector<Case> cases{
      {640, 400, std::nullopt}, {5, 400, std::nullopt}, {640, 794, std::nullopt},
      {0, 400, E::West},        {4.9, 400, E::West},    {1279, 400, E::East}, {1275, 400, E::East},
      {640, 0, E::North},       {640, 799, E::South},   {0, 0, E::NorthWest}, {15, 2, E::NorthWest},
      {2, 15, E::NorthWest},    {16, 2, E::North},      {1279, 0, E::NorthEast}, {1279, 799, E::SouthEast},
      {1264, 797, E::SouthEast}, {0, 799, E::SouthWest}, {2, 790, E::SouthWest},
      {-1, 400, std::nullopt},  {1280, 400, std::nullopt}, {640, 800, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resize_edge_at(c.x, c.y, 1280, 800), c.edge) << c.x << "," << c.y;
}

}  // namespace
}  // namespace orvex::shell

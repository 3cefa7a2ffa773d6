#include "forms/spatial_focus.h"

#include <algorithm>
#include <limits>

namespace tavro::platform {
namespace {

// How much more a step along the direction costs than one across it: a button straight
// ahead but far beats one close by but off to the side.
constexpr int64_t kAlongWeight = 13;

// The rectangle's extent along the direction's axis and across it, turned so that the
// direction points to growing values: (near, far) along, (low, high) across.
struct Span {
  int64_t near_edge, far_edge, low, high;
};

Span Turned(const TRect& r, FocusDirection d) {
  switch (d) {
    case FocusDirection::Right: return {r.Left, r.Right, r.Top, r.Bottom};
    case FocusDirection::Left: return {-int64_t{r.Right}, -int64_t{r.Left}, r.Top, r.Bottom};
    case FocusDirection::Down: return {r.Top, r.Bottom, r.Left, r.Right};
    case FocusDirection::Up: return {-int64_t{r.Bottom}, -int64_t{r.Top}, r.Left, r.Right};
  }
  return {};
}

}  // namespace

int NearestStop(std::span<const TRect> stops, int from, FocusDirection direction) {
  if (from < 0 || from >= static_cast<int>(stops.size())) return -1;
  const Span s = Turned(stops[static_cast<size_t>(from)], direction);
  const int64_t s_across2 = s.low + s.high;
  struct Best {
    int index = -1;
    int tier = std::numeric_limits<int>::max();
    int64_t score = 0;
  } best;
  for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
    if (i == from || stops[static_cast<size_t>(i)].Empty()) continue;
    const Span c = Turned(stops[static_cast<size_t>(i)], direction);
    // Only what lies wholly beyond the edge: a button that merely reaches further that way
    // (a wide one below) is not where a person means to go.
    if (c.near_edge < s.far_edge) continue;
    const bool in_beam = c.low < s.high && s.low < c.high;
    const int tier = in_beam ? 0 : 1;
    const int64_t along = std::max<int64_t>(0, c.near_edge - s.far_edge);
    const int64_t across2 = c.low + c.high - s_across2;  // between the centres, doubled (whole numbers)
    const int64_t score = kAlongWeight * (2 * along) * (2 * along) + across2 * across2;
    if (tier < best.tier || (tier == best.tier && score < best.score)) best = {i, tier, score};
  }
  return best.index;
}

}  // namespace tavro::platform

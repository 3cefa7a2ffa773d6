// Moving a focus by the places of its stops on the screen (a game controller's direction
// pad), where Tab moves it by their order.
#pragma once

#include <cstdint>
#include <span>

#include "base/geometry.h"

namespace tavro::platform {

enum class FocusDirection : uint8_t { Up, Down, Left, Right };

// The stop a person expects to reach from stops[from] going `direction`, or -1 when none
// lies that way. Only stops wholly beyond the current stop's edge count (an empty
// rectangle never does); one in the current stop's beam (overlapping it across the
// direction) beats any outside it; then the nearest, where distance along the direction
// weighs more than distance across it.
int NearestStop(std::span<const TRect> stops, int from, FocusDirection direction);

}  // namespace tavro::platform

#pragma once
// The tiles no water can reach, however the tiles are turned: dead weight
// on a board, better left as empty cells.

#include <vector>

namespace tw::design {

/// The cells of catalogue entry 0 whose tiles take part in the flow but
/// hold water in no arrangement of the tiles, in cell order.
std::vector<int> islands();

}  // namespace tw::design

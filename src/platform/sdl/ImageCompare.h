#pragma once
// Two pictures on disk compared pixel by pixel, for screenshots taken
// before and after a change.

#include <string>

namespace tw {

/// The largest difference of any channel of any pixel between the PNG
/// files `a` and `b`, in 255ths, with the first pixel where it is found in
/// atX, atY; -1 when either cannot be read or their sizes differ.
int largestDifference(const std::string& a, const std::string& b, int& atX, int& atY);

}  // namespace tw

// Reads back a frame file of the PLY particle cache (any build's, double or
// float positions), for drawing a preview from the files slices wrote.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "plix/geometry.h"

namespace plix::cache {

struct PlyCacheFrame {
    std::vector<geometry::SparkSample> sparks; // in the file's order; parked ones marked
    std::optional<std::array<double, 4>> viewBox; // the header's "view" comment
};

// Throws std::runtime_error naming the file and what is wrong with it: not
// binary little-endian PLY, no vertex element or no x y z, cut short, a
// header longer than 64 KiB.
PlyCacheFrame readPlyCacheFrame(const std::filesystem::path &file);

} // namespace plix::cache

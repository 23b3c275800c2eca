// The count of sparks in flight over the frames played, as a PNG chart: one
// line per effect in colours the preview uses, the frame axis and the count
// axis labelled, and the frames the contact sheet shows marked. A drifting
// emission period or a scene at 60 frames per second shows at a glance as a
// line that falls to zero.
#pragma once

#include <string>
#include <vector>

namespace plix::preview {

struct CountSeries {
    std::string label;             // "Ring.1"
    std::vector<long long> counts; // one per frame, from the first frame on
};

struct CountChartLayout {
    int width = 640;
    int height = 240;
};

// `marked`: frames to mark on the frame axis (the contact sheet's).
std::string countChartPng(int firstFrame, const std::vector<CountSeries> &series, const std::vector<int> &marked,
                          CountChartLayout layout = {});

} // namespace plix::preview

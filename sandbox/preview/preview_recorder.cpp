/*
 * Plans what the preview records before any frame is played. It spreads the contact sheet's frames
 * evenly from the first frame to the last. It also picks the GIF's frames and delays from the
 * frame rate and the cap on GIF frames. addFrame later matches each played frame against these
 * lists. keep cuts a played frame down to the sparks shown in flight, with a count per effect,
 * ordered for drawing.
 */
#include "preview/preview_recorder.h"

#include <algorithm>
#include <cmath>

namespace plix::preview {

PreviewRecorder::PreviewRecorder(int firstFrame, int lastFrame, double fps, SceneView view, bool withGif,
                                 PreviewLayout layout)
    : firstFrame_(firstFrame), lastFrame_(lastFrame), fps_(fps > 0.0 && std::isfinite(fps) ? fps : 30.0),
      view_(std::move(view)), layout_(layout), withGif_(withGif) {
    const long long count = static_cast<long long>(lastFrame) - firstFrame + 1;
    const long long cells = std::min<long long>(std::max(layout_.sheetCells, 1), count);
    for (long long i = 0; i < cells; ++i) {
        // Example: frames 1 .. 100 with 6 cells give offsets round(i × 99 / 5) = 0, 20, 40, 59,
        // 79, 99.
        const long long offset = cells == 1 ? 0 : std::llround(static_cast<double>(i) * (count - 1) / (cells - 1));
        sheetFrames_.push_back(static_cast<int>(firstFrame + offset));
    }
    // Viewers show a GIF frame for at least 2 hundredths of a second: above
    // 50 frames per second every n-th frame is shown, for as long as n frames.
    gifStep_ = std::max(1, static_cast<int>(std::ceil(2.0 * fps_ / 100.0 - 1e-9)));
    const long long most = std::max(layout_.mostGifFrames, 1);
    const long long atRate = (count + gifStep_ - 1) / gifStep_;
    // Example: 3,000 frames at step 1 with at most 300 GIF frames gives a speed-up of 10.
    if (atRate > most) gifSpeedUp_ = static_cast<int>((atRate + most - 1) / most);
    if (withGif_)
        for (long long f = firstFrame; f <= lastFrame; f += gifFrameStep()) gifFrames_.push_back(static_cast<int>(f));
}

int PreviewRecorder::gifDelay(std::size_t n) const {
    // Frame n starts at round(100 n step / fps) hundredths.
    const auto start = [&](std::size_t k) {
        // Each delay is the difference of two rounded start times, so rounding never adds up over
        // the run. Example: at 30 fps and step 1, starts of 0, 3, 7 and 10 give delays of 3, 4 and
        // 3.
        return std::llround(100.0 * static_cast<double>(k) * gifStep_ / fps_);
    };
    // Never below 2 hundredths, the shortest delay viewers honour.
    return static_cast<int>(std::max<long long>(2, start(n + 1) - start(n)));
}

int PreviewRecorder::sheetWidth() const {
    // With fewer cells than columns, the sheet narrows to just those cells.
    const int columns = std::min<int>(layout_.sheetColumns, static_cast<int>(sheetFrames_.size()));
    return columns * layout_.cellWidth;
}

int PreviewRecorder::sheetHeight() const {
    const int columns = std::min<int>(layout_.sheetColumns, static_cast<int>(sheetFrames_.size()));
    // Rows round up so a partly filled last row still fits, and the footer for the key is added
    // below.
    const int rows = (static_cast<int>(sheetFrames_.size()) + columns - 1) / columns;
    return rows * layout_.cellHeight + layout_.sheetFooter;
}

PreviewRecorder::ShownFrame PreviewRecorder::keep(int frame, const geometry::FrameSparks &sparks,
                                                  const std::vector<geometry::Vec3> &emitters) {
    ShownFrame kept{frame, {}, emitters, {}};
    for (const auto &effect : sparks) {
        std::size_t inFlight = 0;
        for (const geometry::SparkSample &spark : effect)
            if (geometry::shownInFlight(spark)) {
                // Only sparks shown in flight are kept, matching what the framing took in.
                kept.sparks.push_back({spark.position, spark.age});
                ++inFlight;
            }
        // Every effect gets a count, even a count of zero, so counts line up with effect labels
        // and colours.
        kept.inFlight.push_back(inFlight);
    }
    // Oldest first, so that the youngest, brightest sparks end up on top.
    std::stable_sort(kept.sparks.begin(), kept.sparks.end(),
                     [](const ShownSpark &a, const ShownSpark &b) { return a.age > b.age; });
    return kept;
}

} // namespace plix::preview

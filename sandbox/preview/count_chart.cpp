/*
 * Draws the count of sparks in flight per frame as a PNG using libgd. It first scans every series
 * for the longest run of frames and the highest count. That highest count is rounded up to a 1-2-5
 * ceiling that tops the count axis. xOf and yOf map frames and counts to pixels inside the plot
 * margins. Grid lines, marked frames and labels are drawn first, then each series as a line with
 * its legend entry. The image is then encoded to PNG and the libgd buffer is freed.
 */
#include "preview/count_chart.h"

#include <gd.h>
#include <gdfonts.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "preview/age_colours.h"

namespace plix::preview {
namespace {

// Lets unique_ptr destroy the libgd image on every return and on every throw.
struct ImageDeleter {
    void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};

// 1, 2 or 5 times a power of ten, at least `value`.
long long niceCeiling(long long value) {
    // Example: for 37 the candidates are 1, 2 and 5, then 10 and 20, and then 50 is the first that
    // is at least 37. For a value of 1, the result is 1.
    long long step = 1;
    while (true) {
        for (const long long m : {1LL, 2LL, 5LL})
            if (step * m >= value) return step * m;
        // Stops before step times 10 could overflow long long; such a value is then returned as it
        // is.
        if (step > 1'000'000'000'000'000LL) return value;
        step *= 10;
    }
}

void text(gdImagePtr image, int x, int y, const std::string &s, int colour) {
    // gdImageString takes a non-const unsigned char pointer, so the string's characters are cast
    // to match.
    gdImageString(image, gdFontGetSmall(), x, y, reinterpret_cast<unsigned char *>(const_cast<char *>(s.c_str())),
                  colour);
}

// The small font has a fixed width per character, so text width is the length times that width.
int textWidth(const std::string &s) { return static_cast<int>(s.size()) * gdFontGetSmall()->w; }

} // namespace

std::string countChartPng(int firstFrame, const std::vector<CountSeries> &series, const std::vector<int> &marked,
                          CountChartLayout layout) {
    const std::unique_ptr<gdImage, ImageDeleter> owned(gdImageCreate(layout.width, layout.height));
    if (!owned) throw std::runtime_error("cannot make a chart image");
    gdImagePtr image = owned.get();
    // In a palette image the first colour allocated becomes the background. It must be allocated
    // first even though its index is never used.
    const int background = gdImageColorAllocate(image, 10, 11, 20);
    const int grid = gdImageColorAllocate(image, 34, 37, 54);
    const int axis = gdImageColorAllocate(image, 90, 96, 120);
    const int label = gdImageColorAllocate(image, 190, 195, 210);
    const int mark = gdImageColorAllocate(image, 70, 90, 130);
    (void)background;

    std::size_t frames = 0;
    // Starting at 1 keeps `top` at least 1, so yOf never divides by zero, even when every count is
    // 0.
    long long highest = 1;
    for (const CountSeries &s : series) {
        frames = std::max(frames, s.counts.size());
        for (const long long c : s.counts) highest = std::max(highest, c);
    }
    const long long top = niceCeiling(highest);
    // The left margin makes room for the widest count label, which is the top value.
    const int left = 8 + textWidth(std::to_string(top)) + 6, right = layout.width - 12;
    const int plotTop = 30, plotBottom = layout.height - 30;
    const int plotWidth = std::max(right - left, 1), plotHeight = std::max(plotBottom - plotTop, 1);
    // With no counts at all, one frame is assumed, so the last frame equals the first.
    const long long lastFrame = firstFrame + static_cast<long long>(std::max<std::size_t>(frames, 1)) - 1;
    const auto xOf = [&](long long frame) {
        // The span is at least 1 so a one-frame chart does not divide by zero. Example: 101 frames
        // over 500 pixels puts frame first+50 at left+250.
        const long long span = std::max(lastFrame - firstFrame, 1LL);
        return left + static_cast<int>((frame - firstFrame) * plotWidth / span);
    };
    // Multiplies before dividing so small counts keep their resolution; 0 maps to plotBottom and
    // `top` maps to plotTop.
    const auto yOf = [&](long long count) { return plotBottom - static_cast<int>(count * plotHeight / top); };

    // Count axis: 0, half and the top, with grid lines.
    for (const long long value : {0LL, top / 2, top}) {
        gdImageLine(image, left, yOf(value), right, yOf(value), grid);
        const std::string s = std::to_string(value);
        text(image, left - 6 - textWidth(s), yOf(value) - 6, s, label);
    }
    text(image, 8, 8, "sparks in flight", label);
    // Frame axis: the first and last frame and the contact sheet's frames.
    gdImageLine(image, left, plotBottom, right, plotBottom, axis);
    for (const int frame : marked) {
        // Marked frames outside the charted range are skipped rather than drawn off the plot.
        if (frame < firstFrame || frame > lastFrame) continue;
        gdImageDashedLine(image, xOf(frame), plotTop, xOf(frame), plotBottom, mark);
        gdImageLine(image, xOf(frame), plotBottom, xOf(frame), plotBottom + 3, axis);
    }
    const std::string first = std::to_string(firstFrame), last = std::to_string(lastFrame);
    text(image, left, plotBottom + 5, first, label);
    text(image, right - textWidth(last), plotBottom + 5, last, label);
    text(image, left + (plotWidth - textWidth("frame")) / 2, plotBottom + 14, "frame", label);

    // One line per effect: per pixel column the lowest and highest count of
    // its frames, joined column to column, so a million frames draw as well.
    int legendX = left + textWidth("sparks in flight") + 24;
    for (std::size_t e = 0; e < series.size(); ++e) {
        // A seventh effect takes the first colour again.
        const Rgb &rgb = effectColours[e % effectColours.size()];
        // Allocated per effect into the same palette image, after the fixed chart colours.
        const int colour = gdImageColorAllocate(image, rgb[0], rgb[1], rgb[2]);
        const std::vector<long long> &counts = series[e].counts;
        int lastX = -1, lastY = 0;
        std::size_t i = 0;
        // Consecutive frames that map to the same pixel column are merged into one vertical bar
        // from their lowest to their highest count. Example: 1,000 frames over 500 pixels gives
        // about two frames per column.
        while (i < counts.size()) {
            const int x = xOf(firstFrame + static_cast<long long>(i));
            long long low = counts[i], high = counts[i];
            std::size_t j = i + 1;
            while (j < counts.size() && xOf(firstFrame + static_cast<long long>(j)) == x) {
                low = std::min(low, counts[j]);
                high = std::max(high, counts[j]);
                ++j;
            }
            // Joins the last count of the previous column to the first count of this column, so
            // the line stays continuous between bars.
            if (lastX >= 0) gdImageLine(image, lastX, lastY, x, yOf(counts[i]), colour);
            gdImageLine(image, x, yOf(low), x, yOf(high), colour);
            lastX = x;
            // The joining line starts from the last frame in the group, not from its high or low.
            lastY = yOf(counts[j - 1]);
            i = j;
        }
        // A legend entry that would run past the right edge is left out; the series' line is still
        // drawn.
        if (legendX + 20 + textWidth(series[e].label) < layout.width) {
            gdImageFilledRectangle(image, legendX, 13, legendX + 12, 15, colour);
            text(image, legendX + 16, 8, series[e].label, label);
            legendX += 16 + textWidth(series[e].label) + 14;
        }
    }
    int size = 0;
    // libgd allocates the PNG bytes, and they must be released with gdFree once they are copied.
    void *data = gdImagePngPtr(image, &size);
    if (data == nullptr) throw std::runtime_error("libgd could not encode the chart");
    std::string bytes(static_cast<const char *>(data), static_cast<std::size_t>(size));
    gdFree(data);
    return bytes;
}

} // namespace plix::preview

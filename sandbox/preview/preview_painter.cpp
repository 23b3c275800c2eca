// Drawing and encoding of the preview with libgd.
#include <gd.h>
#include <gdfonts.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "preview/age_colours.h"
#include "preview/preview_recorder.h"
#include "preview/preview_view.h"

namespace plix::preview {

namespace {

// 64 shades of age, so a palette image holds 5 fixed colours, 64 ramp colours and up to 6 effect
// colours.
constexpr int rampSize = 64;

struct ImageDeleter {
    void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};
using Image = std::unique_ptr<gdImage, ImageDeleter>;

// Throws with the requested size in the message when libgd cannot create the image.
Image newImage(int width, int height) {
    Image image(gdImageCreate(width, height));
    if (!image) throw std::runtime_error("cannot make a preview image of " + std::to_string(width) + "x" +
                                         std::to_string(height) + " pixels");
    return image;
}

// Colours in one fixed order, so every GIF frame shares the global palette.
struct Palette {
    // Palette indices into the image these colours were allocated in.
    int background, grid, path, emitter, label;
    int ramp[rampSize];
    int effect[effectColours.size()]; // the effects' colours, as the count chart draws them

    // The effects' colours only for the contact sheet: the GIF's palette
    // stays as it was.
    explicit Palette(gdImagePtr image, bool withEffects = false) {
        // Background is allocated first so it becomes the image's background. Every image
        // allocates in this same order, so the indices match from one GIF frame to the next.
        background = gdImageColorAllocate(image, 10, 11, 20);
        grid = gdImageColorAllocate(image, 34, 37, 54);
        path = gdImageColorAllocate(image, 70, 90, 130);
        emitter = gdImageColorAllocate(image, 120, 200, 255);
        label = gdImageColorAllocate(image, 190, 195, 210);
        for (int i = 0; i < rampSize; ++i) {
            // Entry i stands for age i/63, so entry 0 is birth and entry 63 is end of life.
            const Rgb c = ageColour(static_cast<double>(i) / (rampSize - 1));
            ramp[i] = gdImageColorAllocate(image, c[0], c[1], c[2]);
        }
        // Without effect colours, every entry points to the label colour, so effect[] can still be
        // indexed but no palette entries are added.
        for (std::size_t e = 0; e < effectColours.size(); ++e)
            effect[e] = withEffects ? gdImageColorAllocate(image, effectColours[e][0], effectColours[e][1], effectColours[e][2])
                                    : label;
    }
    // Clamps the age to 0 .. 1 and rounds to the nearest ramp entry. Example: age 0.5 gives 0.5 ×
    // 63 + 0.5 = 32, so ramp[32]. A NaN age fails the first comparison and is treated as 0.
    int forAge(float age) const {
        const double a = age >= 0.0f ? (age <= 1.0f ? age : 1.0) : 0.0;
        return ramp[static_cast<int>(a * (rampSize - 1) + 0.5)];
    }
};

// Copies the encoder's buffer into a string and frees it; a null buffer throws before anything is
// copied.
std::string takeBytes(void *data, int size) {
    if (data == nullptr) throw std::runtime_error("libgd could not encode the preview");
    std::string bytes(static_cast<const char *>(data), static_cast<std::size_t>(size));
    gdFree(data);
    return bytes;
}

} // namespace

// Draws frames and the sheet's key from the recorder's view (fit, emitter paths, effect labels),
// which it reads through a reference. The recorder must outlive the painter.
class PreviewPainter {
public:
    explicit PreviewPainter(const PreviewRecorder &recorder) : recorder_(recorder) {}

    // One frame into the cell at (left, top) of the image; `shown` may be null.
    void paint(gdImagePtr image, const Palette &palette, int left, int top, int width, int height, int frame,
               const PreviewRecorder::ShownFrame *shown, int sparkSize) const {
        const ViewFit &fit = recorder_.view_.fit;
        // Clipping to the cell keeps lines and far-off sparks from spilling into neighbouring
        // cells of the contact sheet.
        gdImageSetClip(image, left, top, left + width - 1, top + height - 1);
        const auto pixel = [&](const geometry::Vec3 &p) {
            // Projects to the view plane, lets the fit scale to the cell's size, then clamps and
            // shifts by the cell's corner.
            const Point2 at = fit.toPixel(projectToView(p), width, height);
            return std::array<int, 2>{left + clampToPixels(at[0]), top + clampToPixels(at[1])};
        };
        // Drawing order sets what lies on top: ground, then paths, sparks, emitters, the frame
        // label and the counts.
        drawGround(image, palette, pixel);
        for (const auto &path : recorder_.view_.paths)
            for (std::size_t i = 1; i < path.size(); ++i) {
                const auto a = pixel(path[i - 1]), b = pixel(path[i]);
                gdImageLine(image, a[0], a[1], b[0], b[1], palette.path);
            }
        if (shown != nullptr) {
            for (const auto &spark : shown->sparks) {
                const auto at = pixel(spark.position);
                const int colour = palette.forAge(spark.age);
                // The contact sheet passes 1 for a single pixel per spark; the GIF passes 2 for a
                // 2×2 square whose top-left corner is the spark.
                if (sparkSize <= 1)
                    gdImageSetPixel(image, at[0], at[1], colour);
                else
                    gdImageFilledRectangle(image, at[0], at[1], at[0] + sparkSize - 1, at[1] + sparkSize - 1, colour);
            }
            for (const geometry::Vec3 &emitter : shown->emitters) {
                const auto at = pixel(emitter);
                // A 5×5 outline centred on the emitter.
                gdImageRectangle(image, at[0] - 2, at[1] - 2, at[0] + 2, at[1] + 2, palette.emitter);
            }
        }
        const std::string text = "frame " + std::to_string(frame);
        gdImageString(image, gdFontGetSmall(), left + 5, top + 4,
                      reinterpret_cast<unsigned char *>(const_cast<char *>(text.c_str())), palette.label);
        if (shown != nullptr && withCounts) drawCounts(image, palette, left + 5, top + height - 16, *shown);
        // Restores the whole-image clip so later drawing on the same image is not confined to this
        // cell.
        gdImageSetClip(image, 0, 0, gdImageSX(image) - 1, gdImageSY(image) - 1);
    }

    // Below the cells: the colours of age, a scale bar at the cells' scale,
    // and which effect is which (the cells' counts are in these colours).
    void paintKey(gdImagePtr image, const Palette &palette, int top, int cellWidth, int cellHeight) const {
        // x moves right as each part of the key is drawn: the age ramp, then the scale bar, then
        // the effect labels.
        int x = 8;
        const int y = top + 10;
        write(image, x, y, "age", palette.label);
        x += 26;
        // Each ramp shade is 2 pixels wide, so the bar is 128 pixels long.
        for (int i = 0; i < rampSize; ++i) gdImageFilledRectangle(image, x + 2 * i, y + 2, x + 2 * i + 1, y + 10, palette.ramp[i]);
        write(image, x, y + 12, "0", palette.label);
        write(image, x + 2 * rampSize - 6, y + 12, "1", palette.label);
        x += 2 * rampSize + 24;
        // The longest of 1, 2 or 5 times a power of ten units that fits 100 pixels.
        const ViewFit &fit = recorder_.view_.fit;
        if (!fit.empty()) {
            // Pixels per view-plane unit, from the x distance between the pixels of two points one
            // unit apart.
            const double perUnit = fit.toPixel({1.0, 0.0}, cellWidth, cellHeight)[0] -
                                   fit.toPixel({0.0, 0.0}, cellWidth, cellHeight)[0];
            double units = 0.0;
            // Steps rise, so the last candidate that fits 100 pixels is the longest. Example: at
            // 30 pixels per unit, 1 fits (30) and 2 fits (60), but 5 (150) does not, so the bar
            // shows 2 units. A zero or non-finite scale leaves units at 0 and no bar is drawn.
            for (double step = 1e-6; step < 1e9 && std::isfinite(perUnit) && perUnit > 0.0; step *= 10.0)
                for (const double m : {1.0, 2.0, 5.0})
                    if (step * m * perUnit <= 100.0) units = step * m;
            if (units > 0.0) {
                const int length = static_cast<int>(units * perUnit + 0.5);
                gdImageLine(image, x, y + 8, x + length, y + 8, palette.label);
                gdImageLine(image, x, y + 4, x, y + 12, palette.label);
                gdImageLine(image, x + length, y + 4, x + length, y + 12, palette.label);
                char text[48];
                // %g prints 2 as "2" and 0.5 as "0.5"; the singular is used only for exactly 1.
                std::snprintf(text, sizeof text, units == 1.0 ? "%g unit" : "%g units", units);
                write(image, x + length + 6, y + 2, text, palette.label);
                // Advances past the bar and its text, taking 6 pixels per character.
                x += length + 6 + 6 * static_cast<int>(std::strlen(text)) + 16;
            }
        }
        const auto &labels = recorder_.view_.effectLabels;
        // With one effect or none, the cells show a single total, so no per-effect key is drawn.
        if (labels.size() <= 1) return;
        for (std::size_t e = 0; e < labels.size(); ++e) {
            // Uses the same wraparound of effect colours as drawCounts, so a label matches its
            // cells' counts.
            write(image, x, y + 2, labels[e], palette.effect[e % std::size(palette.effect)]);
            x += 6 * static_cast<int>(labels[e].size()) + 12;
        }
        write(image, x, y + 2, "in flight per frame", palette.label);
    }

    bool withCounts = false; // the contact sheet's cells count the sparks in flight

private:
    static void write(gdImagePtr image, int x, int y, const std::string &text, int colour) {
        gdImageString(image, gdFontGetSmall(), x, y, reinterpret_cast<unsigned char *>(const_cast<char *>(text.c_str())),
                      colour);
    }

    // "1,204 in flight", or per effect in the effects' colours.
    void drawCounts(gdImagePtr image, const Palette &palette, int x, int y,
                    const PreviewRecorder::ShownFrame &shown) const {
        // With one effect or none, the total of the kept sparks is written in the label colour.
        if (shown.inFlight.size() <= 1) {
            write(image, x, y, std::to_string(shown.sparks.size()) + " in flight", palette.label);
            return;
        }
        for (std::size_t e = 0; e < shown.inFlight.size(); ++e) {
            const std::string count = std::to_string(shown.inFlight[e]);
            write(image, x, y, count, palette.effect[e % std::size(palette.effect)]);
            // Advances 6 pixels per digit plus a 10-pixel gap before the next effect's count.
            x += 6 * static_cast<int>(count.size()) + 10;
        }
    }

    // Far-off points (outside the scene's framing) stay far off the picture
    // without overflowing an int.
    static int clampToPixels(double v) {
        // NaN and infinities go to -1e6, well off the picture. The ±1e6 limit keeps the cast
        // within int.
        return static_cast<int>(std::isfinite(v) ? std::clamp(v, -1.0e6, 1.0e6) : -1.0e6);
    }

    // A faint cross on the ground plane through the origin, for orientation.
    template <class Pixel>
    void drawGround(gdImagePtr image, const Palette &palette, const Pixel &pixel) const {
        // Ends of two unit-length lines through the origin, along x and along z.
        const geometry::Vec3 ends[][2] = {{{-1, 0, 0}, {1, 0, 0}}, {{0, 0, -1}, {0, 0, 1}}};
        for (const auto &line : ends) {
            const auto a = pixel(line[0]), b = pixel(line[1]);
            gdImageLine(image, a[0], a[1], b[0], b[1], palette.grid);
        }
    }

    // Borrowed, not owned: the painter lives only as long as one call on the recorder.
    const PreviewRecorder &recorder_;
};

// The contact sheet under construction: one image for all cells, a palette that includes the
// effect colours, and a painted flag per cell.
struct PreviewRecorder::Sheet {
    Sheet(int width, int height, std::size_t cells)
        : image(newImage(width, height)), palette(image.get(), true), painted(cells, false) {}
    Image image;
    Palette palette;
    std::vector<bool> painted;
};

// Defined here, where Sheet is a complete type, so the deleter can delete it.
void PreviewRecorder::SheetDeleter::operator()(Sheet *sheet) const { delete sheet; }

// Defaulted here, where Sheet and its deleter are complete.
PreviewRecorder::~PreviewRecorder() = default;

PreviewRecorder::Sheet &PreviewRecorder::sheet() const {
    // Created on first use, even from const methods, sized for all of the sheet's cells.
    if (!sheet_) sheet_.reset(new Sheet(sheetWidth(), sheetHeight(), sheetFrames_.size()));
    return *sheet_;
}

// The cells do not overlap and each is painted within its own clip, so the
// sheet comes out the same in whatever order its cells are painted.
void PreviewRecorder::paintSheetCell(std::size_t cell, const ShownFrame *shown) const {
    Sheet &canvas = sheet();
    PreviewPainter painter(*this);
    painter.withCounts = true;
    // Cells fill the sheet row by row. Example: with 4 columns, cell 5 sits at column 1 of row 1.
    const int columns = sheetWidth() / layout_.cellWidth;
    const int left = static_cast<int>(cell % static_cast<std::size_t>(columns)) * layout_.cellWidth;
    const int top = static_cast<int>(cell / static_cast<std::size_t>(columns)) * layout_.cellHeight;
    painter.paint(canvas.image.get(), canvas.palette, left, top, layout_.cellWidth, layout_.cellHeight,
                  sheetFrames_[cell], shown, 1);
    gdImageRectangle(canvas.image.get(), left, top, left + layout_.cellWidth - 1, top + layout_.cellHeight - 1,
                     canvas.palette.grid);
    // Marks the cell so addFrame does not paint it twice and contactSheetPng does not fill it with
    // paths only.
    canvas.painted[cell] = true;
}

void PreviewRecorder::addFrame(int frame, const geometry::FrameSparks &sparks, const std::vector<geometry::Vec3> &emitters) {
    // equal_range needs sheetFrames_ in ascending order, which the constructor's rising offsets
    // give. Every cell showing this frame is painted from one kept copy.
    const auto [first, last] = std::equal_range(sheetFrames_.begin(), sheetFrames_.end(), frame);
    // Once the first matching cell is painted, playing the frame again does not repaint it.
    if (first != last && !sheet().painted[static_cast<std::size_t>(first - sheetFrames_.begin())]) {
        const ShownFrame kept = keep(frame, sparks, emitters);
        for (auto cell = first; cell != last; ++cell)
            paintSheetCell(static_cast<std::size_t>(cell - sheetFrames_.begin()), &kept);
    }
    // GIF frames are taken strictly in list order: only the next expected frame is drawn, and any
    // other frame returns here.
    if (gifFramesAdded_ >= gifFrames_.size() || gifFrames_[gifFramesAdded_] != frame) return;
    const ShownFrame kept = keep(frame, sparks, emitters);
    const PreviewPainter painter(*this);
    Image image = newImage(layout_.gifWidth, layout_.gifHeight);
    // A new palette per frame, allocated in the same order, so its indices match the animation's
    // global palette.
    const Palette palette(image.get());
    painter.paint(image.get(), palette, 0, 0, layout_.gifWidth, layout_.gifHeight, frame, &kept, 2);
    appendGifFrame(image.get());
}

// Encodes one frame onto the animation (the first one starts it).
void PreviewRecorder::appendGifFrame(gdImagePtr image) {
    int size = 0; // set by each encoder before its bytes are taken
    if (gifFramesAdded_ == 0) {
        // The first frame writes the animation's header, using a global colour map (1) and looping
        // forever (0).
        void *start = gdImageGifAnimBeginPtr(image, &size, 1, 0);
        gif_ += takeBytes(start, size);
    }
    // No local colour map, so each frame uses the global palette; its delay comes from gifDelay in
    // hundredths of a second.
    void *frame = gdImageGifAnimAddPtr(image, &size, 0, 0, 0, gifDelay(gifFramesAdded_), gdDisposalNone, nullptr);
    gif_ += takeBytes(frame, size);
    ++gifFramesAdded_;
}

std::string PreviewRecorder::contactSheetPng() const {
    // Even when called as const, this paints into the lazily made sheet and marks cells as
    // painted.
    for (std::size_t i = 0; i < sheetFrames_.size(); ++i)
        if (!sheet().painted[i]) paintSheetCell(i, nullptr); // a frame not played: the paths only
    const PreviewPainter painter(*this);
    // The key goes into the footer strip below the last row of cells.
    painter.paintKey(sheet().image.get(), sheet().palette, sheetHeight() - layout_.sheetFooter, layout_.cellWidth,
                     layout_.cellHeight);
    int size = 0;
    void *data = gdImagePngPtr(sheet().image.get(), &size); // sets size
    return takeBytes(data, size);
}

std::string PreviewRecorder::animatedGif() {
    // Frames never added (an interrupted run) are drawn with the paths only.
    const PreviewPainter painter(*this);
    while (gifFramesAdded_ < gifFrames_.size()) {
        Image image = newImage(layout_.gifWidth, layout_.gifHeight);
        const Palette palette(image.get());
        painter.paint(image.get(), palette, 0, 0, layout_.gifWidth, layout_.gifHeight, gifFrames_[gifFramesAdded_],
                      nullptr, 2);
        appendGifFrame(image.get());
    }
    int size = 0;
    // Writes the GIF trailer, which closes the animation that appendGifFrame has been building.
    void *end = gdImageGifAnimEndPtr(&size);
    return gif_ + takeBytes(end, size);
}

} // namespace plix::preview

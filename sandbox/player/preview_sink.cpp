/*
 * Records each played frame twice: whole into the preview recorder, and as a per-effect count of
 * sparks in flight. finish then writes each picture whose path is set (contact sheet, GIF, count
 * chart) atomically under the output rules, and returns their file names.
 */
#include "player/preview_sink.h"

#include "files/atomic_file.h"

namespace plix::sandbox {

// files_ is initialised before recorder_, so the GIF flag reads the moved-in paths; effectLabels
// is copied into the view before the body moves its labels into counts_.
PreviewSink::PreviewSink(const FrameRange &range, double fps, const SceneFraming &framing,
                         std::vector<std::string> effectLabels, Files files, files::OutputRules rules)
    : files_(std::move(files)), range_(range), rules_(rules),
      recorder_(range.first, range.last, fps, preview::SceneView{framing.fit, framing.paths, effectLabels},
                !files_.gif.empty()) {
    for (std::string &label : effectLabels) counts_.push_back({std::move(label), {}});
}

void PreviewSink::addFrame(const SinkFrame &frame) {
    recorder_.addFrame(frame.frame, frame.sparks, frame.emitters);
    // Bounded by both sizes, so sparks beyond the labelled effects add no count.
    for (std::size_t e = 0; e < frame.sparks.size() && e < counts_.size(); ++e)
        counts_[e].counts.push_back(geometry::inFlightCount(frame.sparks[e]));
}

std::string PreviewSink::samplingNote() const {
    // Empty when there is no GIF or it plays at the scene's own speed.
    if (files_.gif.empty() || recorder_.gifSpeedUp() == 1) return {};
    return files_.gif.filename().string() + " shows one frame in " + std::to_string(recorder_.gifFrameStep()) + " (" +
           withThousands(static_cast<long long>(recorder_.gifFrames().size())) + " frames of " +
           withThousands(range_.count()) + "), " + std::to_string(recorder_.gifSpeedUp()) +
           " times as fast as the scene plays: the whole range would be longer than a viewer shows";
}

std::vector<std::string> PreviewSink::finish() {
    std::vector<std::string> written;
    if (!files_.png.empty()) {
        files::writeFileAtomically(files_.png, recorder_.contactSheetPng(), rules_);
        written.push_back(files_.png.filename().string());
    }
    if (!files_.gif.empty()) {
        files::writeFileAtomically(files_.gif, recorder_.animatedGif(), rules_);
        written.push_back(files_.gif.filename().string());
    }
    if (!files_.counts.empty()) {
        files::writeFileAtomically(files_.counts, preview::countChartPng(range_.first, counts_, recorder_.sheetFrames()),
                                   rules_);
        written.push_back(files_.counts.filename().string());
    }
    return written;
}

} // namespace plix::sandbox

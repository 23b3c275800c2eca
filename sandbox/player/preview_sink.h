// The preview (contact sheet PNG, animated GIF) as a frame sink. Only in
// builds with the preview (libgd).
#pragma once

#include <filesystem>
#include <memory>

#include "files/output_place.h"
#include "player/frame_sink.h"
#include "player/frame_range.h"
#include "player/scene_framing.h"
#include "preview/count_chart.h"
#include "preview/preview_recorder.h"

namespace plix::sandbox {

class PreviewSink : public FrameSink {
public:
    // The pictures a preview writes; an empty path leaves that one out.
    struct Files {
        std::filesystem::path png, gif;
        std::filesystem::path counts; // the chart of the sparks in flight per frame
    };
    // `effectLabels`: "Ring.1", one per effect in scene order.
    PreviewSink(const FrameRange &range, double fps, const SceneFraming &framing, std::vector<std::string> effectLabels,
                Files files, files::OutputRules rules = {});
    bool wantsEmitters() const override { return true; }
    void addFrame(const SinkFrame &frame) override;
    std::vector<std::string> finish() override;
    // What the user should know of a GIF sampled down from a long range, or
    // nothing.
    std::string samplingNote() const;

private:
    Files files_;
    FrameRange range_;
    std::vector<preview::CountSeries> counts_;
    files::OutputRules rules_;
    preview::PreviewRecorder recorder_;
};

} // namespace plix::sandbox

// `plix-sandbox preview OUT`: the contact sheet and GIF of a whole scene,
// drawn from the PLY cache that its slices wrote into one output folder.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "player/play_run.h"

namespace plix::sandbox {

struct PreviewOptions {
    std::filesystem::path out;
    PreviewKind preview = PreviewKind::both;
    std::optional<bool> progress; // none: when stderr is a terminal
};

// Returns the exit code: 0, or 1 after a message on `err`.
int runPreview(const PreviewOptions &options, std::ostream &out, std::ostream &err);

} // namespace plix::sandbox

// The preview of a whole scene drawn from the particle cache that slices of
// it wrote into one output folder (a render farm's), byte for byte the
// preview of a whole run that writes the same (double) cache: the framing is
// the one the cache's headers record, the emitters' paths come from the saved
// scene's motion, and the sparks in flight from the frame files. No module is
// loaded.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "player/play_run.h"

namespace plix::sandbox {

struct CachePreviewRequest {
    std::filesystem::path out; // a play's --out folder holding a PLY cache
    PreviewKind preview = PreviewKind::both;
};

struct CachePreviewResult {
    std::vector<std::string> written; // file names in `out`
    long long frames = 0;
    std::string sceneName;
};

// Throws SandboxError: no play's outputs in the folder, no PLY cache, frames
// of the scene's range missing from the cache (named), a file that is not a
// cache file. `progress` gets the frames drawn so far and the range's count;
// it may end the drawing by throwing.
CachePreviewResult drawPreviewFromCache(const CachePreviewRequest &request,
                                        const std::function<void(long long, long long)> &progress = {});

} // namespace plix::sandbox

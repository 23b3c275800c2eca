/*
 * Derives the paths a play writes from its output folder and its frame range. Also recognises a
 * play's top-level file names when a folder has no manifest record to go by.
 */
#include "player/output_names.h"

#include "files/atomic_file.h"

#include <cstdio>

namespace plix::sandbox {
namespace {

bool startsWith(const std::string &text, const std::string &prefix) { return text.rfind(prefix, 0) == 0; }
bool endsWith(const std::string &text, const std::string &suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::string rangeSuffix(const FrameRange &played, const FrameRange &scene) {
    // A run covering exactly the scene's range gets unsuffixed names. A wider or narrower range
    // gets a suffix, so it does not replace the whole-range files.
    if (played.first == scene.first && played.last == scene.last) return "";
    char text[40];
    // Bounds are padded to six digits: frames 10 to 19 give "_000010-000019". Larger numbers print
    // in full, and 40 characters hold two ints.
    std::snprintf(text, sizeof text, "_%06d-%06d", played.first, played.last);
    return text;
}

OutputNames outputNames(const std::filesystem::path &folder, const FrameRange &played, const FrameRange &scene,
                        const std::filesystem::path &savedScene) {
    const std::string suffix = rangeSuffix(played, scene);
    OutputNames names;
    names.folder = folder;
    names.manifest = folder / "plix-outputs.json";
    names.cacheFolder = folder / "cache";
    names.csv = folder / ("cache" + suffix + ".csv");
    names.previewPng = folder / ("preview" + suffix + ".png");
    names.previewGif = folder / ("preview" + suffix + ".gif");
    names.countsPng = folder / ("counts" + suffix + ".png");
    names.savedScene = savedScene;
    return names;
}

bool isPlayOutputName(const std::string &name) {
    // The saved scene is not listed, since its name comes from the scene rather than from a fixed
    // pattern.
    if (name == "plix-outputs.json" || name == "cache.csv" || name == "preview.png" || name == "preview.gif" ||
        name == "counts.png")
        return true;
    if (startsWith(name, "counts_") && endsWith(name, ".png")) return true;
    if (startsWith(name, "cache_") && endsWith(name, ".csv")) return true;
    // The prefixes accept any middle text, not only a range suffix, so "preview_old.png" also
    // counts as a play's output.
    if (startsWith(name, "preview_") && (endsWith(name, ".png") || endsWith(name, ".gif"))) return true;
    return files::isTemporaryFileName(name);
}

} // namespace plix::sandbox

/*
 * Reads the scene a command works on, from a file or from the built-in text, and names it in
 * messages. It also decides where an edited scene is saved and what text is written. Saving
 * depends on the SceneSource that readSceneSource filled: the file name, the path and, for a file,
 * the text as it was read.
 */
#include "player/scene_source.h"

#include "player/default_scene.h"
#include "scene/printable_text.h"
#include "scene/scene_file_writer.h"
#include "scene/scene_layout_writer.h"
#include "scene/scene_reader.h"

namespace plix::sandbox {

namespace {
constexpr const char *builtInSceneName = "<built-in default scene>";
}

SceneSource readSceneSource(const std::optional<std::filesystem::path> &file) {
    // The built-in scene is parsed with "." as its base folder, and its saved copy takes
    // defaultSceneName.
    if (!file) return {scene::readSceneText(defaultSceneText(), builtInSceneName, "."), defaultSceneName, {}, {}};
    SceneSource source{{}, file->filename().string(), file, {}};
    // The reader fills fileText through the pointer, so the user's own layout can be kept when the
    // scene is saved.
    source.scene = scene::readSceneFile(*file, &source.fileText);
    return source;
}

std::string sceneDisplayName(const SceneSource &source) {
    return source.file ? scene::printable(source.file->string()) : builtInSceneName;
}

std::string sceneLinePrefix(const SceneSource &source, int line) {
    return sceneDisplayName(source) + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": ";
}

std::filesystem::path savedScenePath(const SceneSource &source, const std::filesystem::path &folder) {
    std::filesystem::path target = folder / source.fileName;
    std::error_code ec;
    // With an error_code, a target that does not exist yet sets ec and compares as not equivalent,
    // so the plain name is kept. Example: "fire.scene" saved back into its own folder becomes
    // "fire.saved.scene".
    if (source.file && std::filesystem::equivalent(target, *source.file, ec))
        target = folder / (std::filesystem::path(source.fileName).stem().string() + ".saved.scene");
    return target;
}

std::string savedSceneText(const SceneSource &source, const scene::Scene &scene, const std::filesystem::path &target) {
    std::filesystem::path folder = target.parent_path();
    // A bare file name has an empty parent path; "." stands for the current folder.
    if (folder.empty()) folder = ".";
    if (!source.file) return scene::writeSceneText(scene, folder);
    std::filesystem::path sourceFolder = source.file->parent_path();
    if (sourceFolder.empty()) sourceFolder = ".";
    // Both folders are passed so that paths written relative to the source's folder can be written
    // anew for the target's folder.
    return scene::rewriteSceneText(source.fileText, scene, sourceFolder, folder);
}

} // namespace plix::sandbox

/*
 * Turns a Scene into scene text: a header comment, the fps and frames lines, then one block per
 * object with its mesh word or point count, a smooth-motion line when it applies, its position and
 * rotation keys and each effect's lines behind "  |". Mesh paths are made relative to the folder
 * the text will be stored in before sceneWord writes them.
 */
#include "scene/scene_file_writer.h"
#include "text/number_text.h"

#include <charconv>
#include <sstream>

#include "scene/scene_words.h"

namespace plix::scene {
namespace {

std::string number(double value) { return text::shortestText(value); }

std::string meshReference(const SceneObject &object, const std::filesystem::path &outputFolder) {
    std::error_code ec;
    const std::filesystem::path absoluteMesh = std::filesystem::absolute(object.meshPath, ec);
    // A mesh path that cannot be made absolute is written as it is stored, with forward slashes.
    if (ec) return object.meshPath.generic_string();
    const std::filesystem::path relative =
        std::filesystem::relative(absoluteMesh, std::filesystem::absolute(outputFolder, ec), ec);
    // An empty relative path means no relative route was found, so the absolute path is written.
    if (ec || relative.empty()) return absoluteMesh.generic_string();
    // Near the output folder a relative path keeps scene and mesh movable
    // together; far from it, an absolute path reads better.
    int levelsUp = 0;
    // Counts ".." parts: "../../meshes/a.obj" gives 2 and stays relative, while "../../../a.obj"
    // gives 3 and is written absolute.
    for (const auto &part : relative) levelsUp += part == ".." ? 1 : 0;
    return levelsUp <= 2 ? relative.generic_string() : absoluteMesh.generic_string();
}

void writeKeys(std::ostream &out, const char *keyword, const std::vector<Key> &keys) {
    for (const Key &key : keys)
        out << "  " << keyword << ' ' << number(key.frame) << ' ' << number(key.value.x) << ' '
            << number(key.value.y) << ' ' << number(key.value.z) << '\n';
}

} // namespace

std::string meshWord(const SceneObject &object, const std::filesystem::path &outputFolder) {
    return sceneWord(meshReference(object, outputFolder));
}

std::string writeSceneText(const Scene &scene, const std::filesystem::path &outputFolder) {
    std::ostringstream out;
    out << "# plix-sandbox scene\n";
    out << "fps " << number(scene.fps) << '\n';
    out << "frames " << scene.firstFrame << ' ' << scene.lastFrame << '\n';
    for (const SceneObject &object : scene.objects) {
        out << "\nobject " << object.name << '\n';
        // An object read with a mesh gets its mesh line back; any other object gets its bare point
        // count.
        if (object.meshText)
            out << "  mesh " << meshWord(object, outputFolder) << '\n';
        else
            out << "  points " << object.pointCount << '\n';
        if (object.motion.interpolation == Interpolation::smooth) out << "  motion smooth\n";
        writeKeys(out, "position", object.motion.positionKeys);
        writeKeys(out, "rotation", object.motion.rotationKeys);
        for (const EffectBlock &effect : object.effects) {
            out << "  effect\n";
            // An empty block line is written as "  |", with no trailing space.
            for (const std::string &line : effect.lines) out << (line.empty() ? "  |" : "  | " + line) << '\n';
        }
    }
    return out.str();
}

} // namespace plix::scene

// Writes an edited scene back into the text it was read from, so that saving
// an edit keeps what the user wrote: comments, blank lines, spacing, order,
// line endings and a byte-order mark stay; only the effect blocks are written
// anew.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "scene/scene.h"

namespace plix::scene {

// `scene` is the scene read from `sourceText` (its line numbers point into it)
// with edited block lines, and possibly new effects (line 0) on its objects.
// An effect's old block lines are replaced one by one, extra lines follow the
// last of them, and lines no longer written are dropped, so comments between
// block lines stay where they were; a new effect goes after its object's last
// statement. Mesh lines are rewritten only when `outputFolder` is not
// `sourceFolder` (a relative path would no longer find the mesh).
std::string rewriteSceneText(std::string_view sourceText, const Scene &scene,
                             const std::filesystem::path &sourceFolder, const std::filesystem::path &outputFolder);

} // namespace plix::scene

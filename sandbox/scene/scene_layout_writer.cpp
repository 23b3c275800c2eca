/*
 * Saves an edited scene into the text it came from. The source is split into lines, and edits are
 * recorded as replacements or insertions keyed by 1-based source line number; text() then replays
 * every source line with those edits. rewriteSceneText records a new mesh line for each object
 * when the folder changes, and for each effect either overwrites its old block lines, adds lines
 * after them, or places a new effect after its object's last statement. The Scene's line numbers
 * must point into the same text.
 */
#include "scene/scene_layout_writer.h"

#include <map>
#include <optional>
#include <vector>

#include "scene/scene_file_writer.h"

namespace plix::scene {
namespace {

struct SourceLines {
    std::vector<std::string_view> lines; // each without its '\n', a '\r' kept
    bool endsWithBreak = false;
    std::string_view lineEnd; // "\r" when the file's lines end in CR LF
};

SourceLines splitLines(std::string_view text) {
    SourceLines source;
    source.endsWithBreak = !text.empty() && text.back() == '\n';
    // The final '\n' is removed so it does not produce an empty last line; text() puts it back.
    if (source.endsWithBreak) text.remove_suffix(1);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // "a\nb" gives "a" and "b", and empty text gives one empty line, so lines is never empty
        // and front() below has an element.
        source.lines.push_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Only the first line decides the ending for added lines; source lines keep their own '\r'.
    if (!source.lines.front().empty() && source.lines.front().back() == '\r') source.lineEnd = "\r";
    return source;
}

std::string_view indentOf(std::string_view line) {
    // An all-blank line gives npos, and min caps it to the whole line.
    return line.substr(0, std::min(line.find_first_not_of(" \t"), line.size()));
}

bool isStatement(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first != std::string_view::npos && line[first] != '#';
}

class LayoutWriter {
public:
    explicit LayoutWriter(std::string_view text) : source_(splitLines(text)) {}

    int lineCount() const { return static_cast<int>(source_.lines.size()); }
    // Numbers are 1-based, like the scene's recorded source lines.
    std::string_view line(int number) const { return source_.lines[static_cast<std::size_t>(number - 1)]; }

    void replace(int number, std::optional<std::string> text) { replaced_[number] = std::move(text); }
    // Insertions after one line keep their call order, so a new effect's "effect" line precedes
    // its block lines.
    void insertAfter(int number, std::string text) { inserted_[number].push_back(std::move(text)); }

    std::string text() const {
        std::string out;
        bool first = true;
        const auto add = [&](std::string_view text, bool ownEnd) {
            if (!first) out += '\n';
            first = false;
            out += text;
            if (!ownEnd) out += source_.lineEnd;
        };
        // Number 0 stands before the first line, so insertions keyed 0 come first; each source
        // line follows unless replaced or dropped, and then its insertions follow it.
        for (int number = 0; number <= lineCount(); ++number) {
            if (number > 0) {
                const auto replaced = replaced_.find(number);
                if (replaced == replaced_.end())
                    add(line(number), true);
                else if (replaced->second)
                    add(*replaced->second, false);
            }
            if (const auto inserted = inserted_.find(number); inserted != inserted_.end())
                for (const std::string &text : inserted->second) add(text, false);
        }
        if (source_.endsWithBreak) out += '\n';
        return out;
    }

private:
    SourceLines source_;
    std::map<int, std::optional<std::string>> replaced_; // nullopt: the line is dropped
    std::map<int, std::vector<std::string>> inserted_;
};

std::string blockLine(std::string_view indent, const std::string &line) {
    return std::string(indent) + (line.empty() ? "|" : "| " + line);
}

// The last statement of the object starting on `objectLine`: the line before
// the next object, or the end, less trailing comments and blank lines.
int lastStatementOf(const LayoutWriter &writer, const Scene &scene, int objectLine) {
    int next = writer.lineCount() + 1;
    for (const SceneObject &other : scene.objects)
        if (other.sourceLine > objectLine && other.sourceLine < next) next = other.sourceLine;
    int last = next - 1;
    while (last > objectLine && !isStatement(writer.line(last))) --last;
    return last;
}

void rewriteBlock(LayoutWriter &writer, const EffectBlock &effect, int objectEnd) {
    if (effect.sourceLine == 0) { // a new effect
        writer.insertAfter(objectEnd, "  effect");
        for (const std::string &line : effect.lines) writer.insertAfter(objectEnd, blockLine("  ", line));
        return;
    }
    const std::vector<int> &old = effect.lineNumbers;
    // The 'effect' keyword is known but it has no block lines, so the lines go after it, indented
    // like the keyword.
    if (old.empty()) { // an 'effect' without block lines
        const std::string indent(indentOf(writer.line(effect.sourceLine)));
        for (const std::string &line : effect.lines) writer.insertAfter(effect.sourceLine, blockLine(indent, line));
        return;
    }
    const std::string indent(indentOf(writer.line(old.front())));
    for (std::size_t i = 0; i < old.size(); ++i)
        writer.replace(old[i], i < effect.lines.size() ? std::optional(blockLine(indent, effect.lines[i])) : std::nullopt);
    for (std::size_t i = old.size(); i < effect.lines.size(); ++i)
        writer.insertAfter(old.back(), blockLine(indent, effect.lines[i]));
}

bool sameFolder(const std::filesystem::path &a, const std::filesystem::path &b) {
    std::error_code ec;
    // With an error code, equivalent gives false when either path cannot be examined, so the mesh
    // lines are then rewritten.
    return std::filesystem::equivalent(a, b, ec);
}

} // namespace

std::string rewriteSceneText(std::string_view sourceText, const Scene &scene,
                             const std::filesystem::path &sourceFolder, const std::filesystem::path &outputFolder) {
    LayoutWriter writer(sourceText);
    const bool movesFolder = !sameFolder(sourceFolder, outputFolder);
    for (const SceneObject &object : scene.objects) {
        if (movesFolder && object.meshLine != 0)
            writer.replace(object.meshLine,
                           std::string(indentOf(writer.line(object.meshLine))) + "mesh " + meshWord(object, outputFolder));
        // All edits are only recorded, so objectEnd is found on the unedited source lines.
        const int objectEnd = lastStatementOf(writer, scene, object.sourceLine);
        for (const EffectBlock &effect : object.effects) rewriteBlock(writer, effect, objectEnd);
    }
    return writer.text();
}

} // namespace plix::scene

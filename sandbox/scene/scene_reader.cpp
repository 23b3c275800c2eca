/*
 * Turns scene text into a Scene one line at a time, throwing SceneError with the file name and
 * line number at the first problem found. readSceneText splits a string on '\n', while
 * readSceneFile streams a file in 64 KiB pieces and rebuilds its lines. Both hand each line to
 * Reader::line and end with Reader::finish, which closes the last object and effect and demands at
 * least one object. Reader fills scene_ through pointers to the object and effect being read, and
 * keeps per-object state that each 'object' line resets. An effect block is checked only when it
 * is closed, by finishEffect.
 */
#include "scene/scene_reader.h"
#include "text/number_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "scene/effect_block_reading.h"
#include "scene/mesh_points.h"
#include "scene/printable_text.h"
#include "scene/scene_words.h"

namespace plix::scene {
namespace {

// Accepts only text that from_chars takes whole and that is finite: "1,5" stops at the comma and
// is refused, "inf" and "nan" parse but fail isfinite, "1e999" is out of range, and a leading '+'
// is not read by from_chars.
std::optional<double> parseNumber(std::string_view text) {
    double value = 0.0;
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Parses into long long and then range-checks, so the cast to int below cannot overflow; "2.5"
// leaves ".5" unread and is refused.
std::optional<int> parseWhole(std::string_view text, long long lowest, long long highest) {
    long long value = 0;
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || value < lowest || value > highest) return std::nullopt;
    return static_cast<int>(value);
}

// An empty name passes (all_of over nothing is true), so readObject refuses empty names on its
// own.
bool isPlainName(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    });
}

// Held as long long so parseWhole can compare its long long value against them.
constexpr long long intMin = std::numeric_limits<int>::min();
constexpr long long intMax = std::numeric_limits<int>::max();

using Words = std::vector<std::string>;

std::string formatNumber(double value) { return text::shortestText(value); }

std::string tooLong() {
    return "line longer than " + std::to_string(maxSceneLineLength) + " bytes, the most a scene line may hold";
}

// Holds the reading state for one scene; lines must arrive in order through line() or
// lineTooLong(), then finish() once.
class Reader {
public:
    Reader(std::string displayName, std::filesystem::path baseFolder)
        : file_(std::move(displayName)), baseFolder_(std::move(baseFolder)) {}

    // The next line, without its line break.
    void line(std::string_view text) {
        // Every line is counted, blank and comment lines included, so error numbers match an
        // editor's.
        ++lineNumber_;
        // Drops one trailing '\r' so CRLF files read like LF files.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // Editors on Windows start a UTF-8 file with a byte-order mark.
        if (lineNumber_ == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        // Measured after the '\r' and byte-order mark are removed, so only content counts toward
        // the limit.
        if (text.size() > maxSceneLineLength) fail(tooLong());
        readLine(text);
    }

    // A line that grew past the limit before its end was found.
    [[noreturn]] void lineTooLong() {
        // The long line never reached line(), so it is counted here for the error to name it.
        ++lineNumber_;
        fail(tooLong());
    }

    Scene finish() {
        // With no object read this does nothing and the empty check below fails.
        finishObject();
        if (scene_.objects.empty())
            fail(0, "the scene has no object: add 'object NAME' with 'points COUNT' or 'mesh FILE'");
        return std::move(scene_);
    }

private:
    [[noreturn]] void fail(int line, const std::string &message) const { throw SceneError(file_, line, message); }
    [[noreturn]] void fail(const std::string &message) const { fail(lineNumber_, message); }

    void readLine(std::string_view line) {
        // Leading spaces and tabs are skipped; a '|' after them makes a block line, whose rest is
        // kept unsplit so '#' and quotes stay verbatim.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) return;
        if (line[first] == '|') return readBlockLine(line.substr(first + 1));

        Words words;
        try {
            // A splitting error is rethrown as SceneError carrying the current line.
            words = splitWords(line);
        } catch (const WordError &error) {
            fail(error.what());
        }
        // A line that splits into no words is skipped.
        if (words.empty()) return;
        const std::string keyword = words.front();
        const Words args(words.begin() + 1, words.end());

        if (keyword == "fps") return readFps(args);
        if (keyword == "frames") return readFrames(args);
        if (keyword == "object") return readObject(args);
        if (keyword == "points" || keyword == "mesh" || keyword == "motion" || keyword == "position" ||
            keyword == "rotation" || keyword == "effect") {
            if (object_ == nullptr) fail("'" + keyword + "' belongs to an object: write 'object NAME' before it");
            if (keyword == "points") return readPoints(args);
            if (keyword == "mesh") return readMesh(args);
            if (keyword == "motion") return readInterpolation(args);
            if (keyword == "position") return readKey(args, "position FRAME X Y Z", positionKeyLines_,
                                                      object_->motion.positionKeys);
            if (keyword == "rotation") return readKey(args, "rotation FRAME HEADING PITCH BANK",
                                                      rotationKeyLines_, object_->motion.rotationKeys);
            return readEffect(args);
        }
        fail("unknown keyword '" + printable(keyword) +
             "' (expected fps, frames, object, points, mesh, motion, position, rotation, effect or a '|' block line)");
    }

    // object_ stays set from the first 'object' line onward, so 'fps' or 'frames' anywhere after
    // it fails.
    void beforeObjects(const char *keyword) const {
        if (object_ != nullptr)
            fail(std::string("'") + keyword + "' belongs to the whole scene: write it before the first object");
    }

    void readFps(const Words &args) {
        beforeObjects("fps");
        // Any count of arguments other than one fails; with minSceneFps 0.001, "fps 0" and "fps
        // -5" fail while "fps 0.001" is kept.
        const std::optional<double> rate = args.size() == 1 ? parseNumber(args[0]) : std::nullopt;
        // Below the least rate, the times of far frames would leave the
        // range of numbers and every spark would be out of reach.
        if (!rate || *rate < minSceneFps)
            fail("expected 'fps RATE' with a rate above 0, such as 'fps 30' (the least is " + formatNumber(minSceneFps) +
                 ")");
        scene_.fps = *rate;
        scene_.fpsLine = lineNumber_;
    }

    void readFrames(const Words &args) {
        beforeObjects("frames");
        std::optional<int> first, last;
        if (args.size() == 2) {
            first = parseWhole(args[0], intMin, intMax);
            last = parseWhole(args[1], intMin, intMax);
        }
        if (!first || !last) fail("expected 'frames FIRST LAST' with whole frame numbers, such as 'frames 0 89'");
        // Equal first and last are allowed: "frames 5 5" plays one frame.
        if (*first > *last)
            fail("the first frame (" + std::to_string(*first) + ") is after the last (" + std::to_string(*last) + ")");
        scene_.firstFrame = *first;
        scene_.lastFrame = *last;
        scene_.framesLine = lineNumber_;
    }

    void readObject(const Words &args) {
        if (args.size() != 1) fail("expected 'object NAME' with a name of one word");
        // Closes the previous object (its effect check and its points check) before emplace_back,
        // which may move the vector's elements and leave object_ and effect_ dangling.
        finishObject();
        const std::string name(args[0]);
        // A name becomes folder and file names of the cache: never nothing, "." or "..".
        if (name.empty() || name == "." || name == "..")
            fail("expected 'object NAME' with a name of letters, digits, '_', '-' and '.', not '" + name + "'");
        if (!isPlainName(name))
            fail("object name '" + printable(name) + "' may hold only letters, digits, '_', '-' and '.'");
        // Names compare exactly, so "Ring" and "ring" are two objects.
        if (const auto seen = objectLines_.find(name); seen != objectLines_.end())
            fail("object '" + name + "' is already defined on line " + std::to_string(seen->second));
        objectLines_[name] = lineNumber_;
        scene_.objects.emplace_back();
        object_ = &scene_.objects.back();
        object_->name = name;
        object_->sourceLine = lineNumber_;
        // Per-object state starts over: a new object has no effect open, no points yet and its own
        // key frames.
        effect_ = nullptr;
        pointsLine_ = 0;
        positionKeyLines_.clear();
        rotationKeyLines_.clear();
    }

    // 'points' and 'mesh' share one slot, so a second of either fails, naming the line of the
    // first; pointsLine_ 0 means none, as lines count from 1.
    void claimPoints() {
        if (pointsLine_ != 0)
            fail("object '" + object_->name + "' already has its points from line " + std::to_string(pointsLine_));
        pointsLine_ = lineNumber_;
    }

    void readPoints(const Words &args) {
        // Lowest 0: "points 0" is kept, "points -1" fails.
        const std::optional<int> count = args.size() == 1 ? parseWhole(args[0], 0, intMax) : std::nullopt;
        if (!count) fail("expected 'points COUNT' with a whole number from 0 to " + std::to_string(intMax));
        claimPoints();
        object_->pointCount = *count;
    }

    void readMesh(const Words &args) {
        if (args.size() != 1)
            fail("expected 'mesh FILE' with one OBJ file path (in double quotes when it holds spaces: "
                 "mesh \"my meshes/ring.obj\")");
        // Claimed before the mesh is opened, so a second source fails without reading the file.
        claimPoints();
        const std::string text(args[0]);
        std::filesystem::path path(text);
        // A relative path is joined to the scene's folder; an absolute one is kept as written.
        if (path.is_relative()) path = baseFolder_ / path;
        try {
            // A failure while counting names both the path as written and the resolved path.
            object_->pointCount = countMeshPoints(path);
        } catch (const std::exception &e) {
            fail("cannot take the points of mesh '" + printable(text) + "' (" + printable(path.string()) + "): " + e.what());
        }
        // The text as written is kept alongside the resolved path.
        object_->meshText = text;
        object_->meshPath = path;
        object_->meshLine = lineNumber_;
    }

    void readInterpolation(const Words &args) {
        if (args.size() == 1 && args[0] == "linear")
            object_->motion.interpolation = Interpolation::linear;
        else if (args.size() == 1 && args[0] == "smooth")
            object_->motion.interpolation = Interpolation::smooth;
        else
            fail("expected 'motion linear' or 'motion smooth'");
    }

    void readKey(const Words &args, const char *form, std::map<double, int> &keyLines,
                 std::vector<Key> &keys) {
        std::optional<double> values[4];
        bool ok = args.size() == 4;
        // The loop stops at the first word that does not parse; one message covers every malformed
        // form.
        for (std::size_t i = 0; ok && i < 4; ++i) ok = (values[i] = parseNumber(args[i])).has_value();
        if (!ok) fail(std::string("expected '") + form + "' with four numbers");
        const double frame = *values[0];
        // Frames compare as numbers, so "10" and "10.0" clash as one key frame.
        if (const auto seen = keyLines.find(frame); seen != keyLines.end())
            fail("a second key at frame " + printable(args[0]) + " (the first is on line " +
                 std::to_string(seen->second) + ")");
        keyLines[frame] = lineNumber_;
        const Key key{frame, {*values[1], *values[2], *values[3]}};
        // upper_bound keeps keys sorted by frame whatever the file order: keys at 30 then 10 are
        // stored as [10, 30].
        keys.insert(std::upper_bound(keys.begin(), keys.end(), key,
                                     [](const Key &a, const Key &b) { return a.frame < b.frame; }),
                    key);
    }

    void readEffect(const Words &args) {
        if (!args.empty()) fail("expected 'effect' alone, with its block lines after it, each starting with '|'");
        // The previous block is checked before the new effect is added, as emplace_back may move
        // the effects.
        finishEffect();
        object_->effects.emplace_back();
        effect_ = &object_->effects.back();
        effect_->sourceLine = lineNumber_;
    }

    void readBlockLine(std::string_view rest) {
        if (effect_ == nullptr)
            fail("a '|' block line outside an effect: write 'effect' on a line of its own before the block");
        // Only one space is removed: "|  x" keeps " x".
        if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (rest.size() > maxBlockLineLength)
            fail("block line of " + std::to_string(rest.size()) + " characters; the effect reads at most " +
                 std::to_string(maxBlockLineLength));
        // Zero bytes are refused in block lines.
        if (rest.find('\0') != std::string_view::npos) fail("block line holds a zero byte");
        effect_->lines.emplace_back(rest);
        // lineNumbers runs parallel to lines, giving each block line its file line.
        effect_->lineNumbers.push_back(lineNumber_);
    }

    // A value the effect would take as infinite sends its sparks out of
    // reach: refused here, where the line is known.
    void finishEffect() {
        if (effect_ == nullptr) return;
        // Indexes lineNumbers by the reading's positions, so it relies on one reading per block
        // line.
        const BlockReading reading = readEffectBlock(effect_->lines);
        for (std::size_t i = 0; i < reading.lines.size(); ++i) {
            const BlockLineReading &line = reading.lines[i];
            // Only settings that hold a value, an infinite one, on a setting that is not
            // whole-number are refused; all other lines pass.
            if (line.kind != BlockLineReading::Kind::Setting || !line.valueFrom || !std::isinf(line.value) ||
                isWholeNumberSetting(*line.name))
                continue;
            const std::string setting = nameOf(*line.name);
            const int at = effect_->lineNumbers[i];
            // valueFrom equal to i means the value is written on this line; otherwise the line
            // takes it from an earlier block line, and that line's file number is given.
            if (*line.valueFrom == i)
                fail(at, "the effect would read " + setting + " as infinite (" + printable(line.number.number) +
                             " is beyond the largest number it holds); give a finite value");
            fail(at, "'" + printable(effect_->lines[i]) + "' has no value of its own: the effect would give " + setting +
                         " the infinite value of line " + std::to_string(effect_->lineNumbers[*line.valueFrom]) +
                         "; give a finite value");
        }
        // Cleared so that a '|' line without a new 'effect' fails and a second call does nothing.
        effect_ = nullptr;
    }

    void finishObject() {
        finishEffect();
        // The error names the object's own line, not the line being read.
        if (object_ != nullptr && pointsLine_ == 0)
            fail(object_->sourceLine, "object '" + object_->name + "' needs 'points COUNT' or 'mesh FILE'");
    }

    std::string file_;
    std::filesystem::path baseFolder_;
    Scene scene_;
    int lineNumber_ = 0;
    // Point into scene_; valid until the next emplace_back into the same vector, which only
    // happens after the matching finish step.
    SceneObject *object_ = nullptr;
    EffectBlock *effect_ = nullptr;
    int pointsLine_ = 0;
    std::map<std::string, int> objectLines_;
    // Keyed by frame, giving the line of that frame's key in the current object, for duplicate
    // errors.
    std::map<double, int> positionKeyLines_;
    std::map<double, int> rotationKeyLines_;
};

} // namespace

Scene readSceneText(std::string_view text, const std::string &displayName, const std::filesystem::path &baseFolder) {
    // The display name is made printable once, before it reaches any error.
    Reader reader(printable(displayName), baseFolder);
    std::size_t start = 0;
    // Runs while start <= size, so empty text still yields one empty line and "a\n" yields "a"
    // then "", matching readSceneFile's final call.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        reader.line(text.substr(start, end - start));
        if (end == text.size()) break;
        start = end + 1;
    }
    return reader.finish();
}

Scene readSceneFile(const std::filesystem::path &file, std::string *text) {
    const std::string name = printable(file.string());
    std::error_code ec;
    // The error_code form does not throw; only a missing file and a folder are reported here,
    // anything else is left to the open below.
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        throw SceneError(name, 0, "cannot open the scene file: it does not exist");
    if (std::filesystem::is_directory(status)) throw SceneError(name, 0, "is a folder, not a scene file");
    // errno is cleared so the open's own errno is reported; EACCES is given when the open leaves
    // it at 0.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw SceneError(name, 0, "cannot open the scene file: " +
                                      std::generic_category().message(errno != 0 ? errno : EACCES));
    std::filesystem::path folder = file.parent_path();
    // A bare file name has no parent, so mesh paths resolve from the current folder.
    if (folder.empty()) folder = ".";
    Reader reader(name, folder);

    // Read in pieces, a line at a time: memory stays bounded by the longest
    // line allowed, whatever the file (a device that never ends included).
    std::string line;
    char piece[1 << 16];
    while (in) {
        // The last read sets eof but gcount still gives the bytes it got, which are handled before
        // the loop ends.
        in.read(piece, sizeof piece);
        const std::string_view got(piece, static_cast<std::size_t>(in.gcount()));
        // The raw bytes, '\r' and byte-order mark included, are kept so the scene can be saved
        // back as written.
        if (text != nullptr) text->append(got);
        std::size_t start = 0;
        while (start < got.size()) {
            const std::size_t end = got.find('\n', start);
            const std::string_view part = got.substr(start, (end == std::string_view::npos ? got.size() : end) - start);
            // One more byte than the limit may be a '\r' before the line break.
            if (line.size() + part.size() > maxSceneLineLength + 1) reader.lineTooLong();
            line.append(part);
            if (end == std::string_view::npos) break;
            reader.line(line);
            line.clear();
            start = end + 1;
        }
    }
    // bad() marks a read error, told apart from a plain end of file.
    if (in.bad()) throw SceneError(name, 0, "cannot read the scene file: " + std::generic_category().message(EIO));
    // Whatever follows the last '\n', possibly nothing, is sent as the final line.
    reader.line(line);
    return reader.finish();
}

} // namespace plix::scene

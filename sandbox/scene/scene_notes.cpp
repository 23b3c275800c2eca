/*
 * Builds notes that tell a user how the effect will read a scene's blocks and what its settings
 * will do. For each effect, readEffectBlock's per-line reading drives notes on openings, ends,
 * ignored, unread and oddly valued lines; the settings it yields then drive notes on reversed or
 * out-of-range values and on emission that never starts, bursts at once or drifts. A single note
 * on a scene rate other than 30 fps comes last. Notes holds the scene, the file name and the
 * growing list, so notes come out in scene order.
 */
#include "scene/scene_notes.h"
#include "text/words.h"
#include "text/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "scene/effect_block_reading.h"
#include "scene/printable_text.h"

namespace plix::scene {
namespace {

using text::lowered;
using text::plural;

using Kind = BlockLineReading::Kind;

std::string inQuotes(std::string_view text) { return "'" + printable(text) + "'"; }

std::string number(double value) { return text::shortestText(value); }

std::string fixed(double value, int decimals) {
    char buffer[64];
    // fixed(0.333, 2) gives "0.33"; fixed(59.7, 0) gives "60".
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Four significant digits: 12.5, 42.86.
std::string rounded(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return buffer;
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(first, last - first + 1));
}

std::string allNames() {
    std::string names;
    // Names from index 1 on, joined with ", ".
    for (std::size_t i = 1; i < blockNames.size(); ++i) names += std::string(i > 1 ? ", " : "") + blockNames[i];
    return names;
}

// The setting a mistyped keyword was meant for: the same name in another
// case, or the name before a tab, '=' or ':'.
std::optional<std::string> meantName(std::string_view keyword) {
    // "Speed=3" gives the stem "Speed"; a keyword with no tab, '=' or ':' is its own stem.
    const std::size_t cut = keyword.find_first_of("\t=:");
    const std::string_view stem = cut == std::string_view::npos ? keyword : keyword.substr(0, cut);
    if (stem.empty()) return std::nullopt;
    for (std::size_t i = 1; i < blockNames.size(); ++i) {
        const std::string name = blockNames[i];
        // An exact match is tried before the case-insensitive one, so a correctly spelt stem such
        // as the part before '=' is found as written.
        if (name == stem || lowered(name) == lowered(stem)) return name;
    }
    return std::nullopt;
}

std::string ignoredLineText(std::string_view line, std::string_view keyword) {
    const std::string start = "the effect ignores " + inQuotes(line) + ": ";
    if (keyword == PLIX_SCENE_START) return start + "the block is already open (a second " PLIX_SCENE_START ")";
    const std::optional<std::string> meant = meantName(keyword);
    // The tab case is checked before '=' or ':', and both before the case hint, so a keyword
    // holding a tab always gets the tab advice.
    if (meant && keyword.find('\t') != std::string_view::npos)
        return start + "a tab does not separate a keyword from its value; write '" + *meant + " VALUE' with a space";
    if (meant && keyword.find_first_of("=:") != std::string_view::npos)
        return start + "write '" + *meant + " VALUE': the name, a space and the value";
    if (meant) return start + "no setting is named " + inQuotes(keyword) + " (names are case-sensitive: " + *meant + ")";
    // With no near name, the whole list of setting names is offered.
    return start + "no setting is named " + inQuotes(keyword) + " (the settings: " + allNames() + ")";
}

// What the line's own value becomes, for a setting; empty when it is read as
// it is written.
std::vector<std::string> valueRemarks(const BlockLineReading &line, BlockName name) {
    std::vector<std::string> remarks;
    const std::string setting = nameOf(name);
    const BlockNumber &n = line.number;
    double value = n.value;
    if (!n.isNumber) {
        const std::string text = trimmed(n.rest);
        // The first three characters, lowered, catch spellings such as "Infinity", "INF" or "NaN".
        const std::string low = lowered(text.substr(0, 3));
        remarks.push_back("the effect reads the value " + inQuotes(text) + " as 0: it does not begin with a number" +
                          (low == "inf" || low == "nan" ? " (the effect has no word for infinity or not-a-number)" : "") +
                          ", so " + setting + " becomes 0");
    } else if (!trimmed(n.rest).empty()) {
        const std::string rest = trimmed(n.rest);
        // number and rest together are the value as written: "12abc" is quoted whole, read as 12,
        // and the note names 'a'.
        remarks.push_back("the effect reads " + inQuotes(std::string(n.number) + std::string(n.rest)) + " as " +
                          number(value) + ": the number ends before " + inQuotes(rest.substr(0, 1)));
    }
    if (isWholeNumberSetting(name) && n.isNumber) {
        const int whole = wholeNumberOf(value);
        // Outside the 32-bit int range the note gives what wholeNumberOf makes of the value.
        if (value >= 2147483648.0 || value < -2147483648.0)
            remarks.push_back(setting + " holds whole numbers from -2147483648 to 2147483647: the effect reads " +
                              printable(n.number) + " as " + std::to_string(whole));
        else if (static_cast<double>(whole) != value)
            remarks.push_back(setting + " takes whole numbers: the effect reads " + printable(n.number) + " as " +
                              std::to_string(whole));
    }
    if (name == BlockName::ReCycle && n.isNumber) {
        const int whole = wholeNumberOf(value);
        // 0 and 1 need no note; any other whole value, such as 2 or -1, leaves recycling off.
        if (whole != 0 && whole != 1)
            remarks.push_back("only ReCycle 1 turns recycling on: ReCycle " + std::to_string(whole) +
                              " leaves it off, so every spark flies once");
    }
    // Whole-number settings are left out here, since their out-of-range values were noted above.
    if (!isWholeNumberSetting(name) && std::isinf(value))
        remarks.push_back(setting + " becomes infinite");
    return remarks;
}

std::string joined(const std::vector<std::string> &parts) {
    std::string text;
    for (const std::string &part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

// "the line after it is not read", "the 3 lines after it are not read"
std::string linesAfterNotRead(long long after) {
    return after == 1 ? "the line after it is not read" : "the " + plural(after, "line") + " after it are not read";
}

// "this line is not read", "this line and the 3 lines after it are not read"
std::string notRead(long long after) {
    if (after == 0) return "this line is not read";
    // With one line after, this reads "this line and the line after it are not read".
    return "this line and the " + (after == 1 ? std::string("line") : plural(after, "line")) + " after it are not read";
}

// Three significant digits, however small: 0.0000334, 0.00297, 1.23.
std::string significant(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3g", value);
    return buffer;
}

class Notes {
public:
    Notes(const Scene &scene, std::string file) : scene_(scene), file_(std::move(file)) {}

    std::vector<SceneNote> build() {
        for (const SceneObject &object : scene_.objects)
            for (const EffectBlock &effect : object.effects) blockNotes(object, effect);
        rateNote();
        return std::move(notes_);
    }

private:
    void add(int line, std::string text) { notes_.push_back({file_, line, std::move(text)}); }

    static int lineOf(const EffectBlock &effect, std::size_t index) {
        // A block without recorded line numbers, new or edited, has all its notes placed on its
        // effect line.
        return index < effect.lineNumbers.size() ? effect.lineNumbers[index] : effect.sourceLine;
    }

    void blockNotes(const SceneObject &object, const EffectBlock &effect) {
        // reading.lines is indexed with the same i as effect.lines, one entry per block line.
        const BlockReading reading = readEffectBlock(effect.lines);
        const std::size_t count = effect.lines.size();
        for (std::size_t i = 0; i < count; ++i) {
            const BlockLineReading &line = reading.lines[i];
            const std::string_view text = effect.lines[i];
            const int at = lineOf(effect, i);
            switch (line.kind) {
            case Kind::NotOpening:
                add(at, "the effect reads nothing of this block: its first line " + inQuotes(text) +
                            " is not " PLIX_SCENE_START ", so the effect keeps its default settings" +
                            (count > 1 ? " and " + linesAfterNotRead(static_cast<long long>(count - 1)) : ""));
                // Nothing was read, so no setting, emission or range note follows for this block.
                return;
            case Kind::Opening:
                if (line.keyword.empty())
                    add(at, "the effect takes this empty line (or one that begins with a space) as " PLIX_SCENE_START);
                else if (line.keyword != PLIX_SCENE_START)
                    add(at, "the effect takes " + inQuotes(line.keyword) + " as " PLIX_SCENE_START);
                break;
            case Kind::End:
                // An empty end on the last block line gets no note, as no line after it is lost.
                if (line.keyword.empty() && i + 1 < count)
                    add(at, "an empty line, or one that begins with a space, ends the block for the effect: " +
                                linesAfterNotRead(static_cast<long long>(count - i - 1)));
                else if (!line.keyword.empty() && line.keyword != PLIX_SCENE_END)
                    add(at, "the effect takes " + inQuotes(line.keyword) + " as " PLIX_SCENE_END " and ends the block here");
                break;
            case Kind::Setting: settingNote(line, text, at, reading); break;
            case Kind::Reference: break;
            case Kind::ReferenceName:
                // Noted only when the line looks like a setting (a keyword or a space), where it
                // may have been meant as one.
                if (!line.keyword.empty() || text.find(' ') != std::string_view::npos)
                    add(at, "the effect takes " + inQuotes(text) +
                                " whole as the reference name after REFERENCE, not as a setting");
                break;
            case Kind::Ignored: add(at, ignoredLineText(text, line.keyword)); break;
            case Kind::Unread:
                // Only the first unread line of a run gets a note: the one right after the end
                // line, or, when no end was read, the first line past the read limit.
                if (reading.endLine && *reading.endLine + 1 == i) {
                    // An end with an empty keyword already got its note in the End case.
                    if (!reading.lines[*reading.endLine].keyword.empty())
                        add(at, "the effect stops reading at the block's end (" PLIX_SCENE_END " on line " +
                                    std::to_string(lineOf(effect, *reading.endLine)) + "): " +
                                    notRead(static_cast<long long>(count - i - 1)));
                } else if (!reading.endLine && (i == 0 || reading.lines[i - 1].kind != Kind::Unread)) {
                    add(at, "the effect reads at most " + std::to_string(maxBlockLinesRead) + " lines of a block: " +
                                notRead(static_cast<long long>(count - i - 1)));
                }
                break;
            }
        }
        emissionNotes(object, effect, reading.settings);
        // Range notes need a point count; emission notes return by themselves when there are no
        // points.
        if (object.pointCount > 0) rangeNotes(object, effect, reading.settings);
    }

    // Settings outside the ranges a user means: the effect stores them as
    // they are and does what its formulas give, which is rarely what was meant.
    void rangeNotes(const SceneObject &object, const EffectBlock &effect, const EffectSettings &s) {
        const std::string on = "on object '" + object.name + "': ";
        if (s.v0Max < s.v0Min)
            add(settingLine(effect, BlockName::V0Max),
                on + "V0Max " + number(s.v0Max) + " is below V0Min " + number(s.v0Min) +
                    ": the effect does not swap them; speeds still start at V0Min and go upward, to about " +
                    number(s.v0Min + (s.v0Min - s.v0Max)));
        if (s.v0Min < 0.0)
            add(settingLine(effect, BlockName::V0Min),
                on + "V0Min " + number(s.v0Min) + " is below 0: sparks with a negative speed fly the opposite way, "
                     "into the mirrored cone about -Y");
        // The angles from +Y the spread draws give, whole degrees.
        const long long spreadMin = s.spreadMin, spreadMax = s.spreadMax;
        // SpreadMin 30 and SpreadMax 10 give widest 19 and lowAngle 10 - 19 = -9, so angles from
        // -9 to 10; SpreadMin 10 and SpreadMax 30 give lowAngle 11; equal values give that one
        // angle.
        const long long widest = spreadMax == spreadMin ? 0 : std::llabs(spreadMax - spreadMin) - 1;
        const long long lowAngle = spreadMax < spreadMin ? spreadMax - widest : spreadMax == spreadMin ? spreadMax
                                                                                                      : spreadMin + 1;
        if (spreadMax < spreadMin)
            add(settingLine(effect, BlockName::SpreadMax),
                on + "SpreadMax " + std::to_string(spreadMax) + " is below SpreadMin " + std::to_string(spreadMin) +
                    ": the effect does not swap them; the angles from +Y run from " + std::to_string(lowAngle) +
                    " to " + std::to_string(spreadMax) + " degrees");
        else if (lowAngle < 0 || spreadMax > 180)
            add(settingLine(effect, spreadMax > 180 ? BlockName::SpreadMax : BlockName::SpreadMin),
                on + "the angles from +Y run from " + std::to_string(lowAngle) + " to " + std::to_string(spreadMax) +
                    " degrees, outside 0 to 180: an angle past either end points back across the axis, so "
                    "some directions are drawn more often than others");
        if (s.ageMax < s.ageMin)
            add(settingLine(effect, BlockName::AgeMax),
                on + "AgeMax " + std::to_string(s.ageMax) + " is below AgeMin " + std::to_string(s.ageMin) +
                    ": the effect does not swap them; every spark lives AgeMin, " + plural(s.ageMin, "frame"));
        // AgeMin 5 and AgeMax 9 give 8; reversed or equal bounds give AgeMin, and a negative
        // result means no spark ever flies.
        const long long longest = s.ageMax > s.ageMin ? static_cast<long long>(s.ageMax) - 1 : s.ageMin;
        if (s.ageMin < 0)
            add(settingLine(effect, BlockName::AgeMin),
                on + "AgeMin " + std::to_string(s.ageMin) + " is below 0: a spark with a negative lifetime is never " +
                    "in flight" + (longest < 0 ? ", so no spark ever is" : ""));
        // Negation is done in long long, so the most negative int does not overflow. With 100
        // points, Birth -4000 gives 3000 / 4000 = 0, every spark at once; Birth -10 emits as at
        // Birth 10.
        if (s.birthRate < 0 && 30LL * object.pointCount / -static_cast<long long>(s.birthRate) == 0)
            add(settingLine(effect, BlockName::Birth),
                on + "Birth " + std::to_string(s.birthRate) + " is below 0 and its size above 30 x " +
                    plural(object.pointCount, "point") + ": every spark is emitted at once, at frame " +
                    std::to_string(s.startFrame) + ", and none again");
        else if (s.birthRate < 0)
            add(settingLine(effect, BlockName::Birth),
                on + "Birth " + std::to_string(s.birthRate) + " is below 0: the effect emits as at Birth " +
                    std::to_string(-static_cast<long long>(s.birthRate)) +
                    ", but in reverse point order, and its first cycle lies before START_F, so sparks are already "
                    "in flight at frame " + std::to_string(s.startFrame));
    }

    void settingNote(const BlockLineReading &line, std::string_view text, int at, const BlockReading &reading) {
        const BlockName name = *line.name;
        std::vector<std::string> parts;
        // The keyword is spelt differently from the setting it was matched to.
        if (line.keyword != nameOf(name))
            parts.push_back("the effect reads " + inQuotes(line.keyword) + " as " + nameOf(name));
        if (!line.hasOwnValue) {
            // valueFrom is the index of an earlier block line whose value this line takes.
            if (line.valueFrom) {
                const BlockLineReading &from = reading.lines[*line.valueFrom];
                parts.push_back(inQuotes(text) + " has no value: the effect gives " + nameOf(name) +
                                " the value of an earlier line, " + number(from.number.value));
            } else {
                parts.push_back(inQuotes(text) + " has no value and no earlier line of the block has one: the effect "
                                               "leaves " + nameOf(name) + " as it was");
            }
        } else {
            const std::vector<std::string> remarks = valueRemarks(line, name);
            parts.insert(parts.end(), remarks.begin(), remarks.end());
        }
        if (!parts.empty()) add(at, joined(parts));
    }

    // Where a setting's line is, for notes on what it causes: the line that
    // set it last, else the effect's own line.
    static int settingLine(const EffectBlock &effect, BlockName name) {
        // The block is read again on each call; the last matching line in block order wins, and
        // with none the note falls on the effect's own line.
        const BlockReading reading = readEffectBlock(effect.lines);
        int at = effect.sourceLine;
        for (std::size_t i = 0; i < reading.lines.size(); ++i)
            if (reading.lines[i].kind == Kind::Setting && reading.lines[i].name == name && reading.lines[i].valueFrom)
                at = lineOf(effect, i);
        return at;
    }

    void emissionNotes(const SceneObject &object, const EffectBlock &effect, const EffectSettings &s) {
        const long long points = object.pointCount;
        const long long rate = s.birthRate;
        if (points <= 0) return;
        const std::string on = "on object '" + object.name + "': ";
        if (rate == 0) {
            add(settingLine(effect, BlockName::Birth), on + "Birth 0: the effect emits no spark");
            return;
        }
        if (rate < 0) return;
        // Integer division: 100 points at Birth 7 give 3000 / 7 = 428 frames, while the exact
        // cycle is 428.57.
        const long long period = (30 * points) / rate;
        if (period == 0) {
            add(settingLine(effect, BlockName::Birth),
                on + "Birth " + std::to_string(rate) + " is above 30 x " + plural(points, "point") +
                    ": every spark is emitted at once, at frame " + std::to_string(s.startFrame) +
                    ", and none again, recycling or not");
            return;
        }
        // Drift matters only with ReCycle 1 and a cycle that is not a whole number of frames.
        if (s.recycle != 1 || (30 * points) % rate == 0) return;
        driftNote(effect, s, points, rate, period, on);
    }

    // 30 x N / R frames is not whole: the period is cut to P frames while
    // each cycle's births move on by 30 x N / R frames, so every spark's birth
    // slides through its cycle and past its end.
    void driftNote(const EffectBlock &effect, const EffectSettings &s, long long points,
                   long long rate, long long period, const std::string &on) {
        // At fps 60 r is 2; at fps 30 it is 1.
        const double r = scene_.fps / 30.0; // scene frames per effect frame
        const double cycle = 30.0 * static_cast<double>(points) / static_cast<double>(rate);
        const double gain = cycle - static_cast<double>(period);
        // 100 points at Birth 7 and fps 30: slide = 428.57 - 428 = 0.57 frames per cycle. At fps
        // 15, r is 0.5 and slide is 214.3 - 428 < 0, so no note.
        const double slide = r * cycle - static_cast<double>(period); // per cycle, in scene frames
        if (slide <= 0.0) return;
        const double life = std::max({s.ageMin, s.ageMax, 1});
        const long long start = s.startFrame;
        const double fps = scene_.fps;
        const double periodSeconds = static_cast<double>(points) / static_cast<double>(rate);
        constexpr double secondsPerFrame = 0.03333333333333333; // as the effect turns frames into seconds
        // Sparks sampled evenly, the last one always, for objects of many points.
        const long long samples = std::min<long long>(points, 1 << 16);
        long long lastBirth = -1, lastInFlight = -1;
        for (long long k = 0; k < samples; ++k) {
            // Spread over 0 to points - 1, so the first and last sparks are always traced.
            const long long i = samples == points ? k : k * (points - 1) / std::max<long long>(samples - 1, 1);
            // offset is spark i's whole frame within a cycle; exact is the same without rounding
            // down.
            const long long offset = i * period / points;
            const double exact = static_cast<double>(i * period) / static_cast<double>(points);
            // The last cycle in which the birth still falls inside the cycle,
            // by exact arithmetic, then checked with the effect's own doubles.
            const double room = static_cast<double>(start + offset + period - 1) - r * (static_cast<double>(start) + exact);
            if (room < 0.0) continue; // not even born in its first cycle
            for (long long c = static_cast<long long>(std::floor(room / slide)); c >= 0; --c) {
                // Birth time in seconds, summed in this grouping.
                const double birth = (static_cast<double>(c) * periodSeconds + static_cast<double>(start) * secondsPerFrame) +
                                     exact * secondsPerFrame;
                const long long cycleStart = start + offset + c * period, cycleEnd = cycleStart + period - 1;
                // A spark shows at frame f once f / fps has reached its birth and until f passes
                // birth x 30 + life.
                const auto shown = [&](long long f) {
                    return !(birth > static_cast<double>(f) / fps) &&
                           !(static_cast<double>(f) > birth * 30.0 + life);
                };
                // The search starts one frame before ceil(birth x fps) to absorb rounding, then
                // steps forward.
                long long first = std::max(cycleStart, static_cast<long long>(std::ceil(birth * fps)) - 1);
                while (first <= cycleEnd && !shown(first) && birth > static_cast<double>(first) / fps) ++first;
                if (first > cycleEnd || !shown(first)) continue; // this cycle's birth slid out of it
                long long last = std::min(cycleEnd, static_cast<long long>(std::floor(birth * 30.0 + life)) + 1);
                while (last > first && !shown(last)) --last;
                lastBirth = std::max(lastBirth, first);
                lastInFlight = std::max(lastInFlight, last);
                // Only the latest cycle in which this spark still shows counts toward lastBirth
                // and lastInFlight.
                break;
            }
        }
        std::string text = on + "30 x " + plural(points, "point") + " / Birth " + std::to_string(rate) + " = " +
                           rounded(cycle) + " frames is not a whole number: the effect renews its sparks every " +
                           plural(period, "frame") + ", but each renewal comes " + fixed(gain, 2) +
                           " frame later in its cycle than the one before, so emission drifts and stops";
        if (lastBirth < 0)
            text += ": no spark is ever emitted";
        else
            text += ": no spark is born after about frame " + std::to_string(lastBirth) +
                    " and none is in flight from about frame " + std::to_string(lastInFlight + 1);
        add(settingLine(effect, BlockName::Birth), text);
    }

    void rateNote() {
        const double fps = scene_.fps;
        // No note at 30 fps or for a scene without effects.
        if (fps == 30.0 || scene_.effectCount() == 0) return;
        std::string text = "the effect counts 30 frames per second whatever the scene's rate (fps " + number(fps) +
                           "): births and lifetimes go by frame number, but flight time by the scene's seconds";
        if (fps > 30.0) {
            // A spark due at effect frame B is born once B / 30 s have passed,
            // at scene frame B x fps / 30, but its life ends at frame B + L.
            double lastFrame = -1.0;
            for (const SceneObject &object : scene_.objects)
                for (const EffectBlock &effect : object.effects) {
                    const EffectSettings s = readEffectBlock(effect.lines).settings;
                    const double life = std::max({s.ageMin, s.ageMax, 1});
                    // A spark due at effect frame B appears at scene frame B x fps / 30 but its
                    // life ends at B + L, so it flies only while B <= 30L / (fps - 30); at fps 60
                    // with life 30, B <= 30 and the last spark is gone after about frame 60.
                    const double latestBirth = 30.0 * life / (fps - 30.0);
                    // An effect that starts after latestBirth shows no spark and adds nothing.
                    if (s.startFrame <= latestBirth) lastFrame = std::max(lastFrame, std::floor(latestBirth + life));
                }
            if (lastFrame < 0.0)
                text += "; a spark is born only at frame " + number(fps / 30.0) +
                        " x its due frame while its life still ends on time, so no spark is ever in flight";
            else
                text += "; a spark is born only at " + number(fps / 30.0) +
                        " x its due frame while its life still ends on time, so no spark is in flight after about frame " +
                        fixed(lastFrame, 0) + " (" + fixed(lastFrame / fps, 1) + " s)";
        } else {
            // At fps 24 the lead is 1/24 - 1/30 = 0.00833 s per frame, 0.742 s by frame 89.
            const double lead = 1.0 / fps - 1.0 / 30.0;
            // At least frame 1, so the example is never zero.
            const double at = std::max(1.0, static_cast<double>(scene_.lastFrame));
            text += "; a spark born at frame F has already flown F x " + significant(lead) +
                    " s when it appears (" + significant(at * lead) + " s at frame " + fixed(at, 0) +
                    "), so sparks leave ever farther from the emitter and their published age runs past 1";
        }
        add(scene_.fpsLine, text);
    }

    const Scene &scene_;
    std::string file_;
    std::vector<SceneNote> notes_;
};

} // namespace

std::string SceneNote::formatted() const {
    return (line > 0 ? file + ":" + std::to_string(line) : file) + ": note: " + text;
}

std::vector<SceneNote> sceneNotes(const Scene &scene, const std::string &file) { return Notes(scene, file).build(); }

std::vector<SceneNote> sceneNotesAfterEdits(const Scene &original, Scene edited, const std::string &file) {
    // Objects are paired by index; edited objects beyond the original count are left as they are.
    for (std::size_t o = 0; o < edited.objects.size() && o < original.objects.size(); ++o)
        for (std::size_t e = 0; e < edited.objects[o].effects.size(); ++e) {
            EffectBlock &block = edited.objects[o].effects[e];
            // A new or changed block loses its line numbers, so its notes fall on the effect line
            // instead of line numbers from the old text.
            if (e >= original.objects[o].effects.size() || block.lines != original.objects[o].effects[e].lines)
                block.lineNumbers.clear();
        }
    return sceneNotes(edited, file);
}

} // namespace plix::scene

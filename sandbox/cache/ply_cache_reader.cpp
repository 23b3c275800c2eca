/*
 * Parses one frame file of the PLY particle cache into spark samples. The whole file is read into
 * memory, and the header up to the first "end_header" line is scanned to map each property name to
 * its byte offset and type code within a vertex record. The body is then walked record by record,
 * each wanted property read at its offset and widened to double. Properties a spark sample has no
 * field for, such as id, are stepped over by their offsets, and velocities only decide whether a
 * spark's velocity is non-finite.
 */
#include "cache/ply_cache_reader.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace plix::cache {
namespace {

// The first "end_header" line must start within these 64 KiB, or the file is rejected even if it
// is otherwise well formed.
constexpr std::size_t mostHeaderBytes = 1 << 16;

struct Property {
    std::size_t offset = 0;
    char type = 'd'; // d double, f float, i int, I uint, b/B (u)char, h/H (u)short
};

std::size_t sizeOf(char type) {
    switch (type) {
    case 'd': return 8;
    case 'f': case 'i': case 'I': return 4;
    case 'h': case 'H': return 2;
    default: return 1;
    }
}

// Accepts both the old and the sized spelling of each PLY type name; an unknown name gives none,
// which readPlyCacheFrame turns into an error.
std::optional<char> typeOf(const std::string &name) {
    static const std::map<std::string, char> types{
        {"double", 'd'}, {"float64", 'd'}, {"float", 'f'}, {"float32", 'f'}, {"int", 'i'}, {"int32", 'i'},
        {"uint", 'I'}, {"uint32", 'I'}, {"short", 'h'}, {"int16", 'h'}, {"ushort", 'H'}, {"uint16", 'H'},
        {"char", 'b'}, {"int8", 'b'}, {"uchar", 'B'}, {"uint8", 'B'}};
    const auto found = types.find(name);
    return found == types.end() ? std::nullopt : std::optional(found->second);
}

// memcpy reads a value at any byte offset without alignment trouble; records are packed, so a
// 57-byte double record with keepParked puts later records' doubles at odd addresses.
template <class T> T load(const char *at) {
    T value;
    std::memcpy(&value, at, sizeof value); // the file is little-endian, as every machine we build for
    return value;
}

double valueAt(const char *record, const Property &p) {
    const char *at = record + p.offset;
    switch (p.type) {
    case 'd': return load<double>(at);
    case 'f': return load<float>(at);
    case 'i': return load<std::int32_t>(at);
    case 'I': return load<std::uint32_t>(at);
    case 'h': return load<std::int16_t>(at);
    case 'H': return load<std::uint16_t>(at);
    case 'b': return load<std::int8_t>(at);
    default: return load<std::uint8_t>(at);
    }
}

// Parses "view" and four numbers, e.g. "view -2 -1.5 2 1.5" gives {-2, -1.5, 2, 1.5}; fewer than
// four numbers, or a word from_chars cannot take whole such as "1.5x", gives none, and words after
// the fourth are ignored.
std::optional<std::array<double, 4>> viewOf(const std::string &comment) {
    std::istringstream words(comment);
    std::string word;
    words >> word;
    if (word != "view") return std::nullopt;
    std::array<double, 4> box{};
    for (double &v : box) {
        if (!(words >> word)) return std::nullopt;
        const auto result = std::from_chars(word.data(), word.data() + word.size(), v);
        if (result.ec != std::errc() || result.ptr != word.data() + word.size()) return std::nullopt;
    }
    return box;
}

} // namespace

PlyCacheFrame readPlyCacheFrame(const std::filesystem::path &file) {
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(name + ": cannot open the cache file");
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::runtime_error(name + ": cannot read the cache file");
    const std::size_t end = data.find("end_header\n");
    if (data.rfind("ply\n", 0) != 0 || end == std::string::npos || end > mostHeaderBytes)
        throw std::runtime_error(name + ": not a PLY file (no 'ply' line or no 'end_header')");

    PlyCacheFrame frame;
    std::istringstream header(data.substr(0, end));
    std::string line, element;
    bool binary = false;
    long long count = -1;
    std::size_t recordSize = 0;
    std::map<std::string, Property> properties;
    while (std::getline(header, line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "format") {
            // Only this exact line counts: ascii, big-endian or extra spacing leaves binary false,
            // and the file is rejected after the header.
            binary = line == "format binary_little_endian 1.0";
        } else if (keyword == "comment") {
            // Skips the eight characters "comment " first; a later valid view comment replaces an
            // earlier one.
            if (auto box = viewOf(line.substr(std::min<std::size_t>(line.size(), 8)))) frame.viewBox = box;
        } else if (keyword == "element") {
            words >> element >> count;
            if (element != "vertex" || count < 0)
                throw std::runtime_error(name + ": not a particle cache file (its elements are vertices only): " + line);
        } else if (keyword == "property") {
            std::string type, property;
            words >> type >> property;
            const std::optional<char> code = typeOf(type);
            if (!code || element.empty()) throw std::runtime_error(name + ": a property the cache never writes: " + line);
            // Offsets follow header order: doubles x y z vx vy vz take bytes 0 to 47, int id 48,
            // float age 52, so recordSize ends at 56. A repeated name keeps its later offset while
            // both copies still count toward the size.
            properties[property] = {recordSize, *code};
            recordSize += sizeOf(*code);
        }
    }
    if (!binary) throw std::runtime_error(name + ": not binary little-endian PLY");
    // count stays -1 when the header had no element line.
    if (count < 0) throw std::runtime_error(name + ": no element 'vertex'");
    for (const char *needed : {"x", "y", "z"})
        if (!properties.count(needed)) throw std::runtime_error(name + ": element 'vertex' has no property " + needed);
    const std::size_t start = end + std::string_view("end_header\n").size();
    // recordSize is nonzero here because x, y and z exist; e.g. 1000 body bytes at 56 per record
    // hold 17 whole records, so 18 announced fails, while trailing bytes beyond count are ignored.
    if ((data.size() - start) / recordSize < static_cast<std::size_t>(count))
        throw std::runtime_error(name + ": " + std::to_string(count) + " points announced, the file is cut short");

    const auto property = [&](const char *key) -> const Property * {
        const auto found = properties.find(key);
        return found == properties.end() ? nullptr : &found->second;
    };
    const Property *x = property("x"), *y = property("y"), *z = property("z");
    const Property *vx = property("vx"), *vy = property("vy"), *vz = property("vz");
    const Property *age = property("age"), *parked = property("parked");
    frame.sparks.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < frame.sparks.size(); ++i) {
        const char *record = data.data() + start + i * recordSize;
        geometry::SparkSample &spark = frame.sparks[i];
        spark.position = {valueAt(record, *x), valueAt(record, *y), valueAt(record, *z)};
        // Without all three velocity properties the flag keeps its default false.
        if (vx && vy && vz)
            spark.velocityNonFinite =
                geometry::nonFinite(geometry::Vec3{valueAt(record, *vx), valueAt(record, *vy), valueAt(record, *vz)});
        // A missing age leaves 0, and a missing parked property leaves every spark in flight.
        if (age) spark.age = static_cast<float>(valueAt(record, *age));
        spark.parked = parked != nullptr && valueAt(record, *parked) != 0.0;
    }
    return frame;
}

} // namespace plix::cache

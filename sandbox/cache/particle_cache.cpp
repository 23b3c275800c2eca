#include "cache/particle_cache.h"
#include "text/number_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <optional>
#include <sstream>

#include "cache/background_writer.h"
#include "files/atomic_file.h"

namespace plix::cache {
namespace {

// The bytes of a number, least significant first, at `at`; returns the
// place after them. One copy on a little-endian machine.
template <class Number>
char *putLittleEndian(char *at, Number value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &value, sizeof value);
    } else {
        using Bits = std::conditional_t<sizeof(Number) == 8, std::uint64_t,
                                        std::conditional_t<sizeof(Number) == 4, std::uint32_t, std::uint8_t>>;
        const auto bits = std::bit_cast<Bits>(value);
        for (std::size_t i = 0; i < sizeof value; ++i) at[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return at + sizeof value;
}

// Shortest text that reads back as the same number.
template <class Number>
std::string exact(Number value) {
    return text::shortestText(value);
}

// A header comment is one line of printable ASCII: a name with a line break
// would otherwise start a header line of its own (a fake "element"), and
// other bytes are no PLY text. Everything else, and '\\', becomes \xNN.
std::string commentText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

bool written(const SparkSample &spark, bool keepParked) {
    return geometry::shownInFlight(spark) || (keepParked && spark.parked);
}

std::array<double, 3> components(const Vec3 &v) { return {v.x, v.y, v.z}; }

// What a parked spark is written with: nothing carried over from earlier frames.
float cachedAge(const SparkSample &spark) { return spark.parked ? 0.0f : spark.age; }
// Of spark i of an effect whose velocities are `velocities` (none measured: empty).
Vec3 cachedVelocity(const SparkSample &spark, const std::vector<Vec3> &velocities, std::size_t i) {
    return spark.parked || i >= velocities.size() ? Vec3{} : velocities[i];
}

const std::vector<Vec3> &velocitiesOf(const FrameVelocities &velocities, std::size_t effect) {
    static const std::vector<Vec3> none;
    return effect < velocities.size() ? velocities[effect] : none;
}

class PlyCache : public ParticleCache {
public:
    explicit PlyCache(CacheSettings settings) : settings_(std::move(settings)) {
        for (std::size_t e = 0; e < settings_.effects.size(); ++e)
            std::filesystem::create_directories(plyCacheFolder(settings_.outputFolder, settings_.effects, e));
    }

    // Each file is built here, then written by the writer's thread while the
    // caller plays the next frame.
    void addFrame(int frame, double time, const FrameSparks &sparks, const FrameVelocities &velocities) override {
        for (std::size_t e = 0; e < sparks.size() && e < settings_.effects.size(); ++e) {
            buildFrameFile(e, frame, time, sparks[e], velocitiesOf(velocities, e), buffer_);
            writer_.write(plyCacheFile(settings_.outputFolder, settings_.effects, e, frame), buffer_,
                          {.replaceReadOnly = settings_.replaceReadOnly});
        }
    }

    void finish() override { writer_.flush(); }

private:
    bool floats() const { return settings_.precision == CachePrecision::floats; }

    std::string header(std::size_t effect, int frame, double time, std::size_t count) const {
        const auto &box = settings_.viewBox;
        const char *real = floats() ? "float" : "double";
        std::ostringstream header;
        header << "ply\nformat binary_little_endian 1.0\n"
               << "comment plix-sandbox particle cache\n"
               << "comment scene " << commentText(settings_.sceneName) << "\n"
               << "comment object " << settings_.effects[effect].object << " effect " << settings_.effects[effect].number
               << "\n"
               << "comment frame " << frame << "\n"
               << "comment time " << exact(time) << "\n"
               << "comment fps " << exact(settings_.fps) << "\n"
               << "comment view " << exact(box[0]) << " " << exact(box[1]) << " " << exact(box[2]) << " "
               << exact(box[3]) << "\n"
               << "element vertex " << count << "\n";
        for (const char *name : {"x", "y", "z", "vx", "vy", "vz"}) header << "property " << real << " " << name << "\n";
        header << "property int id\nproperty float age\n"
               << (settings_.keepParked ? "property uchar parked\n" : "") << "end_header\n";
        return header.str();
    }

    // The whole file into `file`, whose memory serves from frame to frame.
    void buildFrameFile(std::size_t effect, int frame, double time, const std::vector<SparkSample> &sparks,
                        const std::vector<Vec3> &velocities, std::string &file) const {
        std::size_t count = 0;
        for (const SparkSample &spark : sparks) count += written(spark, settings_.keepParked) ? 1 : 0;
        const std::size_t record = (floats() ? 6 * 4 : 6 * 8) + 4 + 4 + (settings_.keepParked ? 1 : 0);
        const std::string head = header(effect, frame, time, count);
        // Sized without a new allocation once the buffer has held a frame this
        // large; what it held before is overwritten to the last byte.
        file.resize(head.size() + count * record);
        std::memcpy(file.data(), head.data(), head.size());
        char *at = file.data() + head.size();
        if (floats())
            putRecords<float>(at, sparks, velocities, settings_.keepParked);
        else
            putRecords<double>(at, sparks, velocities, settings_.keepParked);
    }

    // The vertex records, positions and velocities as `Real`.
    template <class Real>
    static void putRecords(char *at, const std::vector<SparkSample> &sparks, const std::vector<Vec3> &velocities,
                           bool keepParked) {
        for (std::size_t i = 0; i < sparks.size(); ++i) {
            const SparkSample &spark = sparks[i];
            if (!written(spark, keepParked)) continue;
            const Vec3 velocity = cachedVelocity(spark, velocities, i);
            const double values[] = {spark.position.x, spark.position.y, spark.position.z,
                                     velocity.x,       velocity.y,       velocity.z};
            for (double v : values) at = putLittleEndian(at, static_cast<Real>(v));
            at = putLittleEndian(at, static_cast<std::int32_t>(i));
            at = putLittleEndian(at, cachedAge(spark));
            if (keepParked) *at++ = spark.parked ? 1 : 0;
        }
    }

    CacheSettings settings_;
    std::string buffer_;
    BackgroundWriter writer_; // last: its thread ends before the rest goes
};

class CsvCache : public ParticleCache {
public:
    explicit CsvCache(CacheSettings settings) : settings_(std::move(settings)), file_(settings_.csvFile, {.replaceReadOnly = settings_.replaceReadOnly}) {
        file_.stream() << "frame,time,object,effect,id,x,y,z,vx,vy,vz,age" << (settings_.keepParked ? ",parked\n" : "\n");
    }

    void addFrame(int frame, double time, const FrameSparks &sparks, const FrameVelocities &velocities) override {
        std::string rows;
        const std::string prefix = std::to_string(frame) + "," + exact(time) + ",";
        for (std::size_t e = 0; e < sparks.size() && e < settings_.effects.size(); ++e) {
            const std::string effect =
                prefix + settings_.effects[e].object + "," + std::to_string(settings_.effects[e].number) + ",";
            for (std::size_t i = 0; i < sparks[e].size(); ++i) {
                const SparkSample &spark = sparks[e][i];
                if (!written(spark, settings_.keepParked)) continue;
                rows += effect;
                rows += std::to_string(i);
                for (double c : components(spark.position)) rows += "," + real(c);
                for (double c : components(cachedVelocity(spark, velocitiesOf(velocities, e), i))) rows += "," + real(c);
                rows += "," + exact(cachedAge(spark));
                if (settings_.keepParked) rows += spark.parked ? ",1" : ",0";
                rows += "\n";
            }
        }
        file_.stream() << rows;
    }

    void finish() override { file_.commit(); }

private:
    std::string real(double value) const {
        return settings_.precision == CachePrecision::floats ? exact(static_cast<float>(value)) : exact(value);
    }

    CacheSettings settings_;
    files::AtomicOutputFile file_;
};

std::string frameFileName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.ply", frame);
    return name;
}

} // namespace

std::filesystem::path plyCacheFolder(const std::filesystem::path &outputFolder,
                                     const std::vector<CachedEffect> &effects, std::size_t effect) {
    // Object names are unique and the part after the last '.' is the effect's
    // number, so no two effects share a folder ("A.1" of object "A.1" is
    // "A.1.1"; "A.11" is the eleventh effect of "A").
    if (effects.size() <= 1) return outputFolder / "cache";
    return outputFolder / "cache" / (effects.at(effect).object + "." + std::to_string(effects[effect].number));
}

std::filesystem::path plyCacheFile(const std::filesystem::path &outputFolder, const std::vector<CachedEffect> &effects,
                                   std::size_t effect, int frame) {
    return plyCacheFolder(outputFolder, effects, effect) / frameFileName(frame);
}

std::filesystem::path plyCacheFile(const std::filesystem::path &outputFolder, int frame) {
    return outputFolder / "cache" / frameFileName(frame);
}

std::optional<int> plyCacheFrameOf(std::string_view fileName) {
    constexpr std::string_view prefix = "frame_", suffix = ".ply";
    if (fileName.size() <= prefix.size() + suffix.size() || !fileName.starts_with(prefix) ||
        !fileName.ends_with(suffix))
        return std::nullopt;
    const std::string_view digits = fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
    int frame = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), frame);
    if (error != std::errc() || end != digits.data() + digits.size() || frameFileName(frame) != fileName)
        return std::nullopt;
    return frame;
}

std::unique_ptr<ParticleCache> makeParticleCache(CacheSettings settings) {
    switch (settings.format) {
    case CacheFormat::ply: return std::make_unique<PlyCache>(std::move(settings));
    case CacheFormat::csv: return std::make_unique<CsvCache>(std::move(settings));
    case CacheFormat::none: break;
    }
    return nullptr;
}

} // namespace plix::cache

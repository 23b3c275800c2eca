#include "studio/frame_encoding.h"
#include "text/number_text.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

namespace plix::studio {
namespace {

constexpr std::uint32_t formatVersion = 2;
constexpr std::size_t headerSize = 40;

template <class Unsigned>
void appendLittleEndian(std::string &out, Unsigned bits) {
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}
void appendU32(std::string &out, std::uint32_t value) { appendLittleEndian(out, value); }
void appendF64(std::string &out, double value) { appendLittleEndian(out, std::bit_cast<std::uint64_t>(value)); }

template <class Number>
void appendNumber(std::string &out, Number value) {
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "\"nan\"" : value > 0 ? "\"inf\"" : "\"-inf\"";
        return;
    }
    text::appendShortestText(out, value);
}

} // namespace

std::string frameBinary(const EncodedFrame &frame) {
    static_assert(std::endian::native == std::endian::little, "the arrays are copied as they lie in memory");
    const auto started = std::chrono::steady_clock::now();
    const geometry::FrameSparks &sparks = *frame.sparks;
    std::size_t most = headerSize;
    for (const auto &effect : sparks) most += 8 + effect.size() * 14 + 3;
    std::string out;
    out.reserve(most);
    out += "PLXF";
    appendU32(out, formatVersion);
    appendU32(out, static_cast<std::uint32_t>(frame.frame));
    appendU32(out, static_cast<std::uint32_t>(sparks.size()));
    appendF64(out, frame.time);
    appendF64(out, frame.moduleMilliseconds);
    appendF64(out, 0.0); // the encoding's time, filled in at the end
    for (const auto &effect : sparks) {
        const std::size_t n = effect.size();
        const std::size_t at = out.size();
        // Room for every spark; the ages go after the most positions there
        // can be, and move down once the sparks shown are counted.
        out.resize(at + 8 + n * 14);
        char *positions = out.data() + at + 8;
        char *ages = positions + n * 12;
        std::size_t shown = 0;
        for (const geometry::SparkSample &spark : effect) {
            if (!geometry::shownInFlight(spark)) continue;
            const float xyz[3] = {static_cast<float>(spark.position.x), static_cast<float>(spark.position.y),
                                  static_cast<float>(spark.position.z)};
            std::memcpy(positions + shown * 12, xyz, 12);
            const float age = std::clamp(spark.age, 0.0f, 1.0f);
            const auto steps = static_cast<std::uint16_t>(age * 65535.0f + 0.5f);
            std::memcpy(ages + shown * 2, &steps, 2);
            ++shown;
        }
        std::memmove(positions + shown * 12, ages, shown * 2);
        const std::uint32_t counts[2] = {static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(shown)};
        std::memcpy(out.data() + at, counts, 8);
        out.resize(at + 8 + shown * 14);
        out.resize(out.size() + (4 - out.size() % 4) % 4, '\0');
    }
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::memcpy(out.data() + 32, &milliseconds, 8);
    return out;
}

std::string frameJson(const EncodedFrame &frame) {
    const geometry::FrameSparks &sparks = *frame.sparks;
    std::string out = "{\"frame\":" + std::to_string(frame.frame) + ",\"time\":";
    appendNumber(out, frame.time);
    out += ",\"effects\":[";
    for (std::size_t e = 0; e < sparks.size(); ++e) {
        const StudioEffect &effect = frame.effects->at(e);
        out += e == 0 ? "{" : ",{";
        out += "\"object\":" + nlohmann::json(effect.object).dump() + ",\"effect\":" + std::to_string(effect.number) +
               ",\"sparks\":[";
        for (std::size_t i = 0; i < sparks[e].size(); ++i) {
            const geometry::SparkSample &spark = sparks[e][i];
            out += i == 0 ? "[" : ",[";
            for (double c : {spark.position.x, spark.position.y, spark.position.z}) {
                appendNumber(out, c);
                out += ',';
            }
            // As in the cache: the age a parked spark still publishes is left
            // over from its last flight, so it depends on the frames asked
            // before; it is given as 0.
            if (spark.parked)
                out += "0,1]";
            else {
                appendNumber(out, spark.age);
                out += ",0]";
            }
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

} // namespace plix::studio

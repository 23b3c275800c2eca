/*
 * Encodes a frame's sparks for the studio in two forms. The binary writer is a spark visitor: the
 * constructor writes a 32-byte header with the effect count and milliseconds left as zero; each
 * effect() reserves room for all of its sparks; spark() writes positions in front and ages after
 * the largest possible position area; closeEffect() moves the ages down next to the shown
 * positions, writes the counts, trims and pads. finish() closes the last effect and patches the
 * header. frameJson writes text from a full copy of the sparks, with the names taken from the
 * effect list.
 */
#include "studio/frame_encoding.h"
#include "text/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

namespace plix::studio {
namespace {

constexpr std::uint32_t formatVersion = 2;

template <class Unsigned>
void appendLittleEndian(std::string &out, Unsigned bits) {
    // Byte i is bits >> 8i, so 2 becomes 02 00 00 00.
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}
void appendU32(std::string &out, std::uint32_t value) { appendLittleEndian(out, value); }
void appendF64(std::string &out, double value) { appendLittleEndian(out, std::bit_cast<std::uint64_t>(value)); }

template <class Number>
void appendNumber(std::string &out, Number value) {
    // JSON has no infinities or NaN, so these become quoted strings.
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "\"nan\"" : value > 0 ? "\"inf\"" : "\"-inf\"";
        return;
    }
    text::appendShortestText(out, value);
}

} // namespace

FrameBinaryWriter::FrameBinaryWriter(int frame, double time) {
    static_assert(std::endian::native == std::endian::little, "the arrays are copied as they lie in memory");
    // Header: magic at 0, version at 4, frame at 8, effect count at 12, time at 16, milliseconds
    // at 24; 32 bytes in all.
    out_ += "PLXF";
    appendU32(out_, formatVersion);
    // A negative frame keeps its bit pattern and reads back as the int32 the header describes.
    appendU32(out_, static_cast<std::uint32_t>(frame));
    appendU32(out_, 0); // the effect count, filled in at the end
    appendF64(out_, time);
    appendF64(out_, 0.0); // the milliseconds, filled in at the end
}

// An effect's positions are written as its sparks come, its ages after the
// most positions there can be; they move down when the effect closes.
void FrameBinaryWriter::effect(std::size_t sparkCount) {
    closeEffect();
    ++effects_;
    // The header takes bytes 0 to 31, so an open effect never starts at 0, and 0 can mean that
    // none is open.
    effectAt_ = out_.size();
    sparkCount_ = sparkCount;
    shown_ = 0;
    // 8 bytes of counts plus 12 position bytes and 2 age bytes per spark: 10 sparks reserve 148
    // bytes.
    out_.resize(effectAt_ + 8 + sparkCount * 14);
}

void FrameBinaryWriter::spark(const geometry::SparkSample &spark) {
    // The shown_ limit keeps writes inside the reserved room if more sparks arrive than were
    // announced.
    if (!geometry::shownInFlight(spark) || shown_ >= sparkCount_) return;
    char *positions = out_.data() + effectAt_ + 8;
    const float xyz[3] = {static_cast<float>(spark.position.x), static_cast<float>(spark.position.y),
                          static_cast<float>(spark.position.z)};
    std::memcpy(positions + shown_ * 12, xyz, 12);
    const float age = std::clamp(spark.age, 0.0f, 1.0f);
    // Rounded to the nearest step: age 0.5 gives 0.5·65535 + 0.5 = 32768.
    const auto steps = static_cast<std::uint16_t>(age * 65535.0f + 0.5f);
    std::memcpy(positions + sparkCount_ * 12 + shown_ * 2, &steps, 2);
    ++shown_;
}

void FrameBinaryWriter::closeEffect() {
    if (effectAt_ == 0) return;
    char *positions = out_.data() + effectAt_ + 8;
    // With 10 sparks and 4 shown, the 8 age bytes move from 120 to 48 past the counts. memmove is
    // used because the ranges are the same when every spark is shown.
    std::memmove(positions + shown_ * 12, positions + sparkCount_ * 12, shown_ * 2);
    const std::uint32_t counts[2] = {static_cast<std::uint32_t>(sparkCount_), static_cast<std::uint32_t>(shown_)};
    std::memcpy(out_.data() + effectAt_, counts, 8);
    out_.resize(effectAt_ + 8 + shown_ * 14);
    // Pads the whole answer to a multiple of 4: one shown spark takes 8 + 14 = 22 bytes, so 2 zero
    // bytes follow.
    out_.resize(out_.size() + (4 - out_.size() % 4) % 4, '\0');
    effectAt_ = 0;
}

std::string FrameBinaryWriter::finish(double milliseconds) {
    closeEffect();
    // The static_assert on little-endian makes these native-order copies match the format.
    std::memcpy(out_.data() + 12, &effects_, 4);
    std::memcpy(out_.data() + 24, &milliseconds, 8);
    // `out_` is moved out, so finish gives the frame once.
    return std::move(out_);
}

std::string frameJson(const EncodedFrame &frame) {
    // Both pointers must be set, and at() throws if there are fewer effects than spark lists.
    const geometry::FrameSparks &sparks = *frame.sparks;
    std::string out = "{\"frame\":" + std::to_string(frame.frame) + ",\"time\":";
    appendNumber(out, frame.time);
    out += ",\"effects\":[";
    for (std::size_t e = 0; e < sparks.size(); ++e) {
        const StudioEffect &effect = frame.effects->at(e);
        out += e == 0 ? "{" : ",{";
        // The object name goes through nlohmann::json so it is quoted and escaped.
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

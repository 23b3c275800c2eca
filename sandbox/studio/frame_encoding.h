// A frame's sparks as the studio sends them.
//
// Binary (GET /api/frame/F), little-endian, every array 4-byte aligned. It
// carries only what the page draws: the sparks shown in flight (not parked,
// every value a finite number), positions as float32, ages in 16 bits.
//   offset 0   "PLXF"
//          4   uint32  format version, 2
//          8   int32   frame
//         12   uint32  effect count E
//         16   float64 time in seconds
//         24   float64 milliseconds the frame took on the server (the
//                      module's calls, each spark encoded as it came)
//         32   E times: uint32 spark count n, uint32 sparks shown m,
//              float32 x y z of each spark shown, in spark order (3m),
//              uint16 the age of each, clamped to 0..1 in steps of 1/65535
//              (m), zero bytes up to a multiple of 4. A position too large
//              for a float32 is sent as an infinity.
// JSON (?format=json): {"frame": F, "time": T, "effects": [{"object": NAME,
//   "effect": K, "sparks": [[x, y, z, age, parked], ...]}, ...]}, numbers in
//   the shortest text that reads back exactly (positions as the doubles the
//   effect handed out, ages as the published floats), the same text as the
//   particle cache's (a parked spark's age as 0, as the cache gives it); an
//   infinite or undefined number as the string "inf", "-inf" or "nan".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plix/geometry.h"
#include "studio/studio_model.h"

namespace plix::studio {

// Builds the binary form while the module hands out the sparks: nothing of
// the frame is kept but what is sent.
class FrameBinaryWriter final : public geometry::SparkVisitor {
public:
    FrameBinaryWriter(int frame, double time);
    void effect(std::size_t sparkCount) override;
    void spark(const geometry::SparkSample &spark) override;
    // The whole answer; `milliseconds`: the time the frame took.
    std::string finish(double milliseconds);

private:
    void closeEffect();

    std::string out_;
    std::uint32_t effects_ = 0;
    std::size_t effectAt_ = 0; // where the open effect's counts lie; 0: none open
    std::size_t sparkCount_ = 0, shown_ = 0;
};

// Every spark of a frame, kept as it comes (for the exact text form).
class FrameSparksCopy final : public geometry::SparkVisitor {
public:
    void effect(std::size_t sparkCount) override { sparks.emplace_back().reserve(sparkCount); }
    void spark(const geometry::SparkSample &spark) override { sparks.back().push_back(spark); }
    geometry::FrameSparks sparks;
};

struct EncodedFrame {
    int frame = 0;
    double time = 0.0;
    const geometry::FrameSparks *sparks = nullptr;
    const std::vector<StudioEffect> *effects = nullptr; // names for the JSON form
};

std::string frameJson(const EncodedFrame &frame);

} // namespace plix::studio

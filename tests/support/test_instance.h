// An effect instance made by hand, with no host behind it: default settings
// over its own zeroed spark arrays, as the create entry leaves an instance
// before it draws the launch data. For unit tests of the effect, the scene
// block and the panel, which call the module's pieces directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "effect/evaluation.h"
#include "effect/instance.h"
#include "effect/spark_arrays.h"
#include "effect/spark_types.h"

namespace plix::test {

struct TestInstance {
    EffectInstance inst;

    explicit TestInstance(std::int32_t pointCount = 3) {
        std::memset(&inst, 0, sizeof inst); // padding too, so whole records compare
        if (!plix::allocateSparkArrays(pointCount, inst.sparks.points))
            throw std::runtime_error("no memory for the test instance's sparks");
        inst.sparks.pointCount = pointCount;
        applyDefaults(inst.sparks);
        rewindCursor(inst.sparks);
        inst.panelSelf = &inst;
    }
    ~TestInstance() { plix::releaseSparkArrays(inst.sparks.points); }
    TestInstance(const TestInstance &) = delete;
    TestInstance &operator=(const TestInstance &) = delete;

    void *handle() { return &inst; }
    SparkSettings &sparks() { return inst.sparks; }
    const SparkSettings &sparks() const { return inst.sparks; }
    SparkArrays &points() { return inst.sparks.points; }
    const SparkArrays &points() const { return inst.sparks.points; }
    std::size_t count() const { return inst.sparks.pointCount > 0 ? static_cast<std::size_t>(inst.sparks.pointCount) : 0; }

    // Every byte of the sparks' arrays, for before-and-after comparisons.
    std::vector<unsigned char> sparkBytes() const {
        const auto *block = reinterpret_cast<const unsigned char *>(inst.sparks.points.pos);
        return block ? std::vector<unsigned char>(block, block + count() * plix::sparkBytesPerPoint)
                     : std::vector<unsigned char>();
    }
};

} // namespace plix::test

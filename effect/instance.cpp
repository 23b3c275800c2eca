/*
 * Creates, copies, describes and destroys effect instances. Creation zero-allocates the instance,
 * reads the object's point count and allocates the spark arrays. It then applies the defaults,
 * rewinds the cursor and draws velocities and lifetimes from those settings, and last sets up and
 * attaches the particle system. Copying carries the settings over and keeps the launch data
 * consistent with them.
 */
#include "effect/instance.h"

#include <cstdlib>
#include <cstring>

#include "effect/evaluation.h"
#include "effect/host_services.h"
#include "effect/launch.h"
#include "effect/spark_arrays.h"

// Fields not set here, such as the point count, object and arrays, keep their values. avoidPos is
// also where the cursor parks when there are no sparks.
void applyDefaults(SparkSettings &sparks) noexcept {
    sparks.time = 0.0;
    sparks.v0Min = 1.0;
    sparks.v0Max = 4.0;
    sparks.spreadMin = 0;
    sparks.spreadMax = 180;
    sparks.ageMin = 10;
    sparks.ageMax = 60;
    sparks.gravity = 9.8;
    sparks.birthRate = 60;
    sparks.recycle = 1;
    sparks.startFrame = 0;
    sparks.avoidPos[0] = -100.0;
    sparks.avoidPos[1] = -100.0;
    sparks.avoidPos[2] = 0.0;
}

// calloc zeroes every field not set below. A negative count fails, while zero goes on, and
// rewindCursor then parks on avoidPos.
void *createInstance(void *, void *context, const char **) noexcept {
    auto *inst = static_cast<EffectInstance *>(std::calloc(1, sizeof(EffectInstance)));
    if (!inst) return nullptr;
    SparkSettings &sparks = inst->sparks;
    sparks.objectItem = context;
    sparks.pointCount = plix::host::objectPointCount(context);
    if (sparks.pointCount < 0) { // no array can have a negative length
        std::free(inst);
        return nullptr;
    }
    if (!plix::allocateSparkArrays(sparks.pointCount, sparks.points)) {
        std::free(inst);
        return nullptr;
    }
    applyDefaults(sparks);
    rewindCursor(sparks);
    randomiseVelocities(sparks);
    randomiseLifetimes(sparks);
    inst->particleSystem = plix::host::particleCreate(PLIX_BUFFER_FLAGS, 0);
    inst->positionBuffer = plix::host::particleBuffer(inst->particleSystem, PLIX_BUFFER_POSITION);
    inst->ageBuffer = plix::host::particleBuffer(inst->particleSystem, PLIX_BUFFER_AGE);
    inst->enableBuffer = plix::host::particleBuffer(inst->particleSystem, PLIX_BUFFER_ENABLE);
    plix::host::particleAttach(inst->particleSystem, sparks.objectItem);
    inst->panelSelf = inst;
    return inst;
}

void destroyInstance(void *instance) noexcept {
    auto *inst = static_cast<EffectInstance *>(instance);
    if (!inst) return;
    plix::releaseSparkArrays(inst->sparks.points);
    std::free(inst);
}

// Copying an instance onto itself returns at once. The destination keeps its own point count,
// arrays and particle handles.
const char *copyInstance(void *destination, void *source) noexcept {
    auto *dst = static_cast<EffectInstance *>(destination);
    const auto *src = static_cast<const EffectInstance *>(source);
    if (dst == src) return nullptr;
    SparkSettings &d = dst->sparks;
    const SparkSettings &s = src->sparks;
    d.v0Min = s.v0Min;
    d.v0Max = s.v0Max;
    d.spreadMin = s.spreadMin;
    d.spreadMax = s.spreadMax;
    d.ageMin = s.ageMin;
    d.ageMax = s.ageMax;
    d.gravity = s.gravity;
    d.regist = s.regist;
    d.birthRate = s.birthRate;
    d.recycle = s.recycle;
    d.startFrame = s.startFrame;
    std::memcpy(d.avoidPos, s.avoidPos, sizeof d.avoidPos);
    std::memcpy(dst->referenceName, src->referenceName, sizeof dst->referenceName);
    // Keep the launch data consistent with the copied settings: take the
    // source's sparks over when the arrays match, else draw them afresh.
    if (d.pointCount == s.pointCount) {
        // With zero points nothing is copied, so the arrays are never touched.
        if (d.pointCount > 0) {
            const size_t n = static_cast<size_t>(d.pointCount);
            std::memcpy(d.points.velocity, s.points.velocity, n * sizeof(SparkTriple));
            std::memcpy(d.points.lifetime, s.points.lifetime, n * sizeof(int32_t));
        }
    } else {
        // Drawn from the copied settings into the destination's own arrays.
        randomiseVelocities(d);
        randomiseLifetimes(d);
    }
    return nullptr;
}

const char *describeInstance(void *instance) noexcept {
    auto *inst = static_cast<EffectInstance *>(instance);
    // Copied with its terminator into the instance's buffer, so the returned text lives as long as
    // the instance.
    static constexpr char text[] = "PLIX! ver. 1.0";
    std::memcpy(inst->description, text, sizeof text);
    return inst->description;
}

// Reports no items to track and does nothing at render start or end.
const void **useItems(void *) noexcept { return nullptr; }
void changeItemIds(void *, const void **) noexcept {}
const char *renderInit(void *, int) noexcept { return nullptr; }
void renderCleanup(void *) noexcept {}

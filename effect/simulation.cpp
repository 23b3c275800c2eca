#include "effect/simulation.h"

#include <cstring>

#include "effect/evaluation.h"
#include "effect/host_services.h"
#include "effect/publishing.h"
#include "effect/schedule.h"

namespace {

// Stores `value` only when its bits differ, so that a spark record that does
// not change from frame to frame is not written back to memory.
inline void storeIfChanged(double &field, double value) noexcept {
    if (std::memcmp(&field, &value, sizeof value) != 0) field = value;
}

} // namespace

bool hasStarted(const SparkSettings &sparks) noexcept { return sparks.frame >= sparks.startFrame; }

plix::Vec3 ballisticOffset(double t, double gravity, const plix::Vec3 &w) noexcept {
    return {t * w.x, t * w.y - t * t * gravity * 0.5, t * w.z};
}

void scheduleSpark(int32_t index, const SparkSettings &sparks, uint8_t &dead, double &birthTime) noexcept {
    plix::ScheduleWalk<plix::Int128>(plix::ScheduleFrame(sparks), index)
        .next(sparks.points.lifetime[index], dead, birthTime);
}

namespace {

// Sparks ahead of the walk whose velocity and position lines are asked for
// (about 1.5 KB on), and the spark count from which that pays: below it the
// arrays stay in the nearer caches from frame to frame.
constexpr int32_t prefetchDistance = 64;
constexpr int32_t prefetchFrom = 32768;

// Every spark of a started frame that emits: schedule, then parking or
// flight. `Product` is the integer type that holds i x P for this frame;
// `prefetching` asks for the lines of later sparks as the walk goes;
// `periodNotNegative` is the sign of the frame's emission period.
template <class Product, bool prefetching, bool periodNotNegative>
void simulateStarted(SparkSettings &sparks, const plix::ScheduleFrame &frame, const double parked[3]) noexcept {
    const int32_t count = sparks.pointCount;
    SparkTriple *const pos = sparks.points.pos;
    const SparkTriple *const velocity = sparks.points.velocity;
    double *const ages = sparks.points.age;
    const int32_t *const lifetimes = sparks.points.lifetime;
    // Constant over the frame: the host's entry, the object, time and gravity.
    ItemParamFunc *const itemParam = plix::host::itemParamEntry();
    void *const item = sparks.objectItem;
    const double now = sparks.time;
    const double gravity = sparks.gravity;
    plix::ScheduleWalk<Product> schedule(frame, 0);
    // The schedule runs one spark ahead of the flight, so that whether the
    // next spark flies is known before this spark's host calls are made.
    uint8_t nextDead = 1;
    double nextBirth = 0.0;
    schedule.template nextEmitting<periodNotNegative>(lifetimes[0], nextDead, nextBirth);
    for (int32_t i = 0; i < count; ++i) {
        if (prefetching && count - i > prefetchDistance) {
            __builtin_prefetch(velocity + i + prefetchDistance, 0);
            __builtin_prefetch(pos + i + prefetchDistance, 1);
        }
        const uint8_t dead = nextDead;
        const double birth = nextBirth;
        if (i + 1 < count) schedule.template nextEmitting<periodNotNegative>(lifetimes[i + 1], nextDead, nextBirth);
        if (dead == 1) {
            for (int k = 0; k < 3; ++k) storeIfChanged(pos[i][k], parked[k]);
            continue;
        }
        const double age = now - birth;
        double ax[3], ay[3], az[3], origin[3];
        itemParam(item, PLIX_PARAM_RIGHT, birth, ax);
        itemParam(item, PLIX_PARAM_UP, birth, ay);
        itemParam(item, PLIX_PARAM_FORWARD, birth, az);
        const double *v = velocity[i];
        // Each component: x-axis and z-axis terms first, then the y-axis term.
        const plix::Vec3 w = {(ax[0] * v[0] + az[0] * v[2]) + ay[0] * v[1],
                              (ax[1] * v[0] + az[1] * v[2]) + ay[1] * v[1],
                              (ax[2] * v[0] + az[2] * v[2]) + ay[2] * v[1]};
        const plix::Vec3 offset = ballisticOffset(age, gravity, w);
        itemParam(item, PLIX_PARAM_W_POSITION, birth, origin);
        pos[i][0] = offset.x + origin[0];
        pos[i][1] = offset.y + origin[1];
        pos[i][2] = offset.z + origin[2];
        ages[i] = age;
    }
}

} // namespace

void simulateSparks(SparkSettings &sparks) noexcept {
    const int32_t count = sparks.pointCount;
    if (count <= 0) return;
    const double parked[3] = {sparks.avoidPos[0], sparks.avoidPos[1], sparks.avoidPos[2]};
    const plix::ScheduleFrame frame(sparks);
    // Before the start frame, or with no emission at all, every spark is parked.
    if (!hasStarted(sparks) || frame.noEmission) {
        SparkTriple *const pos = sparks.points.pos;
        for (int32_t i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k) storeIfChanged(pos[i][k], parked[k]);
        return;
    }
    const bool up = frame.period >= 0;
    if (!frame.productFits64())
        up ? simulateStarted<plix::Int128, true, true>(sparks, frame, parked)
           : simulateStarted<plix::Int128, true, false>(sparks, frame, parked);
    else if (count >= prefetchFrom)
        up ? simulateStarted<int64_t, true, true>(sparks, frame, parked)
           : simulateStarted<int64_t, true, false>(sparks, frame, parked);
    else
        up ? simulateStarted<int64_t, false, true>(sparks, frame, parked)
           : simulateStarted<int64_t, false, false>(sparks, frame, parked);
}

const char *newTime(void *instance, int frame, double time) noexcept {
    auto *inst = static_cast<EffectInstance *>(instance);
    SparkSettings &sparks = inst->sparks;
    plix::host::particleCleanup(inst->particleSystem);
    sparks.time = time;
    sparks.frame = frame;
    rewindCursor(sparks);
    simulateSparks(sparks);
    plix::host::particleInit(inst->particleSystem, sparks.pointCount);
    publishSparks(*inst);
    return nullptr;
}

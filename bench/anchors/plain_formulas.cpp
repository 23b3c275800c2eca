// The plain module: the effect's formulas in the order they are written, one
// record per spark, the literal model that the equivalence tests compare the
// module with (tests/support/reference_effect.cpp). Its settings come from
// the panel's set callback; no scene block.
#include <cstring>
#include <new>

#include "bench/anchors/anchor_binding.h"
#include "plix/host/service_abi.h"
#include "plix/host/slots.h"
#include "reference_effect.h"

namespace plix::anchor {
namespace {

// One random state per thread, starting at 1, handed to every launch draw in this file by all
// instances created on that thread.
thread_local uint32_t randomState = 1;

// One per created effect: the settings and one reference record per point, the cursor that
// evaluate walks, and the particle system with its three buffers, all obtained in create.
struct Instance {
    SparkSettings settings{};
    reference::Sparks sparks;
    int32_t cursor = 0; // index of the spark the next evaluate call hands out
    void *system = nullptr, *positionBuffer = nullptr, *ageBuffer = nullptr, *enableBuffer = nullptr;
};

// Packs the four characters of a four-letter literal (five bytes with its terminator) into the
// code that set compares its which argument against.
constexpr unsigned int id(const char (&s)[5]) { return PLIX_ID4(s[0], s[1], s[2], s[3]); }

// Passed to simulateSparks so that the formulas can read an item's parameter at a given time
// through the host's item-info slot, three doubles into out.
void itemParam(void *item, int code, double time, double out[3]) {
    slotEntry<ItemParamFunc>(services.itemInfo, PLIX_ITEM_PARAM)(item, code, time, out);
}

// Writes one particle's value at index into a buffer through the particle service's set slot.
void setParticle(void *buffer, int index, const void *data) {
    slotEntry<ParticleSetFunc>(services.particles, PLIX_PARTICLE_SET)(buffer, index, data);
}

} // namespace

// Returns null when allocation fails. A negative point count becomes zero, so the spark vector is
// empty and evaluate returns at once.
void *create(void *objectItem) noexcept {
    auto *inst = new (std::nothrow) Instance;
    if (!inst) return nullptr;
    SparkSettings &s = inst->settings;
    s.objectItem = objectItem;
    s.pointCount = slotEntry<ObjectNumPointsFunc>(services.objectInfo, PLIX_OBJECT_NUM_POINTS)(objectItem);
    if (s.pointCount < 0) s.pointCount = 0;
    try {
        inst->sparks.resize(static_cast<size_t>(s.pointCount));
    } catch (...) { // nothing is thrown across the module's interface
        delete inst;
        return nullptr;
    }
    // The settings take their defaults before the launch draws, since the draws take the settings.
    // Fields not set here stay zero from value-initialisation, which matches applyDefaults in
    // effect/instance.cpp.
    s.v0Min = 1.0;
    s.v0Max = 4.0;
    s.spreadMax = 180;
    s.ageMin = 10;
    s.ageMax = 60;
    s.gravity = 9.8;
    s.birthRate = 60;
    s.recycle = 1;
    s.avoidPos[0] = -100.0;
    s.avoidPos[1] = -100.0;
    // Both draws share randomState, so their order fixes which numbers each one receives.
    reference::randomiseVelocities(s, inst->sparks, randomState);
    reference::randomiseLifetimes(s, inst->sparks, randomState);
    const void *p = services.particles;
    // The particle system is created, its position, age and enable buffers are fetched, and it is
    // attached to the object.
    inst->system = slotEntry<ParticleCreateFunc>(p, PLIX_PARTICLE_CREATE)(PLIX_BUFFER_FLAGS, 0);
    auto *buffer = slotEntry<ParticleBufferFunc>(p, PLIX_PARTICLE_BUFFER);
    inst->positionBuffer = buffer(inst->system, PLIX_BUFFER_POSITION);
    inst->ageBuffer = buffer(inst->system, PLIX_BUFFER_AGE);
    inst->enableBuffer = buffer(inst->system, PLIX_BUFFER_ENABLE);
    slotEntry<ParticleAttachFunc>(p, PLIX_PARTICLE_ATTACH)(inst->system, objectItem);
    return inst;
}

void destroy(void *instance) noexcept { delete static_cast<Instance *>(instance); }

// Clears the last frame's particles, stores time and frame before simulating, and rewinds the
// cursor. It then gives the system one particle per point and publishes each spark's position and
// age, with every particle enabled.
void newTime(void *instance, int frame, double time) noexcept {
    auto *inst = static_cast<Instance *>(instance);
    SparkSettings &s = inst->settings;
    slotEntry<ParticleCleanupFunc>(services.particles, PLIX_PARTICLE_CLEANUP)(inst->system);
    s.time = time;
    s.frame = frame;
    inst->cursor = 0;
    reference::simulateSparks(s, inst->sparks, itemParam);
    slotEntry<ParticleInitFunc>(services.particles, PLIX_PARTICLE_INIT)(inst->system, s.pointCount);
    // Static, so the one enable byte passed by address stays valid.
    static const unsigned char enabled = 1;
    for (int i = 0; i < s.pointCount; ++i) {
        const reference::Published out = reference::publish(inst->sparks[static_cast<size_t>(i)]);
        setParticle(inst->positionBuffer, i, out.position);
        setParticle(inst->ageBuffer, i, &out.age);
        setParticle(inst->enableBuffer, i, &enabled);
    }
}

// Hands out the sparks in order and stops at the last one. With 3 points, successive calls give
// sparks 0, 1, 2, 2, 2 until newTime rewinds. The zero-point guard keeps the empty vector from
// being indexed.
void evaluate(void *instance, DisplacementAccess *access) noexcept {
    auto *inst = static_cast<Instance *>(instance);
    SparkSettings &s = inst->settings;
    if (s.pointCount <= 0) return;
    const reference::Spark &spark = inst->sparks[static_cast<size_t>(inst->cursor)];
    access->newPos[0] = spark.pos[0];
    access->newPos[1] = spark.pos[1];
    access->newPos[2] = spark.pos[2];
    if (inst->cursor < s.pointCount - 1) inst->cursor = inst->cursor + 1;
}

// Copies the raw bytes for the named setting: doubles for vmin, vmax and grav, int32 for the
// others, and the whole avoidPos array for avoi. An unknown code changes nothing and draws
// nothing. Speed and spread edits redraw the velocities, and age edits redraw the lifetimes. The
// other settings act at the next newTime.
void set(void *instance, unsigned int which, const void *value) noexcept {
    auto *inst = static_cast<Instance *>(instance);
    SparkSettings &s = inst->settings;
    auto real = [value](double &field) { std::memcpy(&field, value, sizeof field); };
    auto whole = [value](int32_t &field) { std::memcpy(&field, value, sizeof field); };
    bool velocities = false, lifetimes = false;
    if (which == id("vmin")) real(s.v0Min), velocities = true;
    else if (which == id("vmax")) real(s.v0Max), velocities = true;
    else if (which == id("spmn")) whole(s.spreadMin), velocities = true;
    else if (which == id("spmx")) whole(s.spreadMax), velocities = true;
    else if (which == id("agmn")) whole(s.ageMin), lifetimes = true;
    else if (which == id("agmx")) whole(s.ageMax), lifetimes = true;
    else if (which == id("grav")) real(s.gravity);
    else if (which == id("recy")) whole(s.recycle);
    else if (which == id("rate")) whole(s.birthRate);
    else if (which == id("sprk")) whole(s.startFrame);
    else if (which == id("avoi")) std::memcpy(s.avoidPos, value, sizeof s.avoidPos);
    if (velocities) reference::randomiseVelocities(s, inst->sparks, randomState);
    if (lifetimes) reference::randomiseLifetimes(s, inst->sparks, randomState);
}

} // namespace plix::anchor

#include "effect/publishing.h"

#include "effect/host_services.h"

// A file of its own: unlike the frame's walk, this loop may convert two
// doubles to floats in one instruction (each still rounded on its own).
void publishSparks(const EffectInstance &inst) noexcept {
    ParticleSetFunc *const setParticle = plix::host::particleSetEntry();
    void *const positionBuffer = inst.positionBuffer;
    void *const ageBuffer = inst.ageBuffer;
    void *const enableBuffer = inst.enableBuffer;
    static constexpr unsigned char enabled = 1;
    const SparkTriple *const pos = inst.sparks.points.pos;
    const double *const ages = inst.sparks.points.age;
    const int32_t *const lifetimes = inst.sparks.points.lifetime;
    const int32_t count = inst.sparks.pointCount;
    for (int32_t i = 0; i < count; ++i) {
        const float position[3] = {static_cast<float>(pos[i][0]), static_cast<float>(pos[i][1]),
                                   static_cast<float>(pos[i][2])};
        const float age = static_cast<float>(ages[i] / static_cast<double>(lifetimes[i]) * 30.0);
        setParticle(positionBuffer, i, position);
        setParticle(ageBuffer, i, &age);
        setParticle(enableBuffer, i, &enabled);
    }
}

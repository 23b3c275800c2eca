#include "effect/evaluation.h"

#include <cstring>

#include "effect/spark_types.h"

void evaluate(void *instance, DisplacementAccess *access) noexcept {
    SparkSettings &sparks = static_cast<EffectInstance *>(instance)->sparks;
    const double *const position = sparks.cursor;
    // One 24-byte copy (a 16-byte and an 8-byte store): a host that reads the
    // position as one block then gets it from the store buffer, which three
    // separate 8-byte stores would not let it do.
    std::memcpy(access->newPos, position, sizeof access->newPos);
    if (position != sparks.lastPos) sparks.cursor = position + 3;
}

void rewindCursor(SparkSettings &sparks) noexcept {
    if (sparks.pointCount <= 0) { // no spark to hand out: the parking position
        sparks.cursor = sparks.lastPos = sparks.avoidPos;
        return;
    }
    sparks.cursor = sparks.points.pos[0];
    sparks.lastPos = sparks.points.pos[sparks.pointCount - 1];
}

unsigned int displacementFlags(void *) noexcept { return PLIX_FLAG_WORLD_POSITIONS; }

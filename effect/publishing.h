// Publishing a frame's sparks to the instance's particle system.
#pragma once

#include "effect/spark_types.h"

// Sets every spark's particle, in spark order: position (three floats), age
// value (age / lifetime x 30, as a float) and the enable byte 1.
void publishSparks(const EffectInstance &inst) noexcept;

// Per-point displacement: hands out the simulated positions in spark order.
#pragma once

#include "effect/spark_types.h"
#include "plix/host/handler_abi.h"

void evaluate(void *instance, DisplacementAccess *access) noexcept;

// Sets the cursor back to the first spark (new-time, and a new instance).
void rewindCursor(SparkSettings &sparks) noexcept;
unsigned int displacementFlags(void *instance) noexcept;

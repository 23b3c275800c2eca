// The effect's plain data: one EffectInstance per application of the effect,
// its SparkSettings block, and the sparks' arrays, one spark per point.
#pragma once

#include <cstdint>

// One spark's position or velocity: x, y, z.
using SparkTriple = double[3];

// The sparks, one field per array (index = point index), in the order the
// frame's walks read them. What a spark needs between frames and nothing
// else: whether it flies and when it was born are formed afresh each frame.
struct SparkArrays {
    SparkTriple *pos;      // position for the current frame, handed out as is
    SparkTriple *velocity; // launch velocity in the object's axes
    double *age;           // seconds since birth (kept while parked)
    int32_t *lifetime;     // frames; never 0 once drawn
};

struct SparkSettings {
    void *objectItem;
    int32_t pointCount;
    // The position the next evaluate call hands out: spark k's, from the
    // first spark on after every new-time call, stopping at `lastPos`, the
    // last spark's; both are the parking position when there is no spark.
    const double *cursor;
    const double *lastPos;
    double time;
    int32_t frame;
    double v0Min;
    double v0Max;
    int32_t spreadMin;
    int32_t spreadMax;
    int32_t ageMin;
    int32_t ageMax;
    double gravity;
    double regist; // carried along; no computation reads it
    int32_t birthRate;
    int32_t recycle; // recycling only when exactly 1
    int32_t startFrame;
    SparkArrays points;
    double avoidPos[3];
};

struct EffectInstance {
    char description[128];
    SparkSettings sparks;
    char referenceName[51];
    void *particleSystem;
    void *enableBuffer;
    void *ageBuffer;
    void *positionBuffer;
    // Holds this instance's own address for the panel toolkit, which may keep
    // the address of the variable for as long as the panel lives.
    void *panelSelf;
};

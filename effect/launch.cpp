#include "effect/launch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "effect/degree_table.h"
#include "effect/generator.h"
#include "effect/int32_math.h"

namespace {

// Each thread starts its own sequence at 1 the first time it draws. The
// validator's test module with one state for the whole process (the fault the
// threads check must find) is built with PLIX_GENERATOR_SHARED_BY_ALL_THREADS.
#ifdef PLIX_GENERATOR_SHARED_BY_ALL_THREADS
uint32_t randomState = 1;
#else
thread_local uint32_t randomState = 1;
#endif

using plix::CosSin;
using plix::DegreeTable;
using plix::DrawRemainder;
using plix::drawValue;
using plix::GeneratorJump;

constexpr GeneratorJump oneDraw = GeneratorJump::ahead(1);
constexpr GeneratorJump twoDraws = GeneratorJump::ahead(2);
constexpr GeneratorJump threeDraws = GeneratorJump::ahead(3);

// Every draw value's azimuth, value mod 360: a load where a remainder by a
// constant takes two multiplies, in a loop bound by the multiplier.
constexpr std::array<uint16_t, 32768> azimuthOfDraw = [] {
    std::array<uint16_t, 32768> table{};
    for (int x = 0; x < 32768; ++x) table[static_cast<size_t>(x)] = static_cast<uint16_t>(x % 360);
    return table;
}();

// x mod m of every draw value x, filled once for a call over many points
// (64 KB): a load where DrawRemainder takes two multiplies. Not filled when
// not `wanted`; when its memory cannot be had, failed() says so.
class RemainderTable {
public:
    RemainderTable(const DrawRemainder &remainder, bool wanted) noexcept
        : wanted_(wanted), values_(wanted ? static_cast<uint16_t *>(std::malloc(32768 * sizeof(uint16_t))) : nullptr) {
        if (values_)
            for (int x = 0; x < 32768; ++x) values_[x] = static_cast<uint16_t>(remainder.of(x));
    }
    ~RemainderTable() { std::free(values_); }
    RemainderTable(const RemainderTable &) = delete;
    RemainderTable &operator=(const RemainderTable &) = delete;

    bool failed() const noexcept { return wanted_ && !values_; }
    int32_t of(int x) const noexcept { return values_[x]; }

private:
    bool wanted_;
    uint16_t *values_;
};

// Point counts from which filling the tables costs less than it saves.
constexpr int32_t remainderTablesFrom = 1 << 18;

// The launch data a velocity draw needs, formed once per call. `Remainder`
// is DrawRemainder or RemainderTable; one that is not drawn is not read.
template <class Remainder>
struct VelocityDraw {
    double v0Min;
    const Remainder &speedSteps, &spreadRange;
    int32_t elevationBase; // spreadMax - 90
};

// Every point's velocity. A point takes one draw for the speed when
// `speedDrawn`, one for the spread when `spreadDrawn`, one for the azimuth:
// its draws come from its own state by jumps, and the next point's state is
// one jump on. With `inTable` every elevation is known to lie in the table.
template <bool speedDrawn, bool spreadDrawn, bool inTable, class Remainder>
uint32_t drawVelocities(const VelocityDraw<Remainder> &d, SparkSettings &sparks, uint32_t state) noexcept {
    constexpr int drawsPerPoint = int{speedDrawn} + int{spreadDrawn} + 1;
    const GeneratorJump nextPoint = drawsPerPoint == 1 ? oneDraw : drawsPerPoint == 2 ? twoDraws : threeDraws;
    const int32_t count = sparks.pointCount;
    SparkTriple *velocity = sparks.points.velocity;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t draws[3] = {oneDraw(state), twoDraws(state), threeDraws(state)};
        int next = 0;
        const int32_t d1 = speedDrawn ? d.speedSteps.of(drawValue(draws[next++])) : 0;
        const double speed = static_cast<double>(d1) * 0.01 + d.v0Min;
        const int32_t e = spreadDrawn ? d.spreadRange.of(drawValue(draws[next++])) : 0;
        const int32_t azimuth = azimuthOfDraw[static_cast<size_t>(drawValue(draws[next]))];
        const CosSin el = inTable ? DegreeTable::at(e - d.elevationBase)
                                  : DegreeTable::of(plix::wrapSub(e, d.elevationBase));
        const CosSin &az = DegreeTable::at(azimuth);
        double *v = velocity[i];
        v[0] = az.cos * el.cos * speed;
        v[1] = el.sin * speed;
        v[2] = az.sin * el.cos * speed;
        state = nextPoint(state);
    }
    return state;
}

template <bool speedDrawn, bool spreadDrawn, class Remainder>
uint32_t drawVelocities(const VelocityDraw<Remainder> &d, bool inTable, SparkSettings &sparks,
                        uint32_t state) noexcept {
    return inTable ? drawVelocities<speedDrawn, spreadDrawn, true>(d, sparks, state)
                   : drawVelocities<speedDrawn, spreadDrawn, false>(d, sparks, state);
}

template <class Remainder>
uint32_t drawVelocities(const VelocityDraw<Remainder> &d, bool speedDrawn, bool spreadDrawn, bool inTable,
                        SparkSettings &sparks, uint32_t state) noexcept {
    if (speedDrawn)
        return spreadDrawn ? drawVelocities<true, true>(d, inTable, sparks, state)
                           : drawVelocities<true, false>(d, inTable, sparks, state);
    return spreadDrawn ? drawVelocities<false, true>(d, inTable, sparks, state)
                       : drawVelocities<false, false>(d, inTable, sparks, state);
}

} // namespace

int drawRandom() noexcept {
    randomState = oneDraw(randomState);
    return drawValue(randomState);
}

void randomiseVelocities(SparkSettings &sparks) noexcept {
    using plix::wrapSub;
    if (sparks.pointCount <= 0) return;
    const int32_t speedSteps = plix::truncToInt32((sparks.v0Max - sparks.v0Min) * 100.0);
    const bool speedDrawn = speedSteps != 0;
    const bool spreadDrawn = sparks.spreadMax != sparks.spreadMin;
    const int32_t spreadRange = wrapSub(sparks.spreadMax, sparks.spreadMin);
    const DrawRemainder speedRemainder(speedSteps), spreadRemainder(spreadRange);
    const int32_t elevationBase = wrapSub(sparks.spreadMax, 90);
    // A spread draw is below min(|range|, 32768), so the elevations run from
    // -base up to that bound - 1 - base; within the table no test is needed.
    const int64_t range = spreadRange < 0 ? -static_cast<int64_t>(spreadRange) : spreadRange;
    const int64_t highestDraw = spreadDrawn ? (range < 32768 ? range : 32768) - 1 : 0;
    const bool inTable = DegreeTable::covers(-static_cast<int64_t>(elevationBase)) &&
                         DegreeTable::covers(highestDraw - elevationBase);
    uint32_t state = randomState;
    bool drawn = false;
    if (sparks.pointCount >= remainderTablesFrom) {
        const RemainderTable speedTable(speedRemainder, speedDrawn), spreadTable(spreadRemainder, spreadDrawn);
        if (!speedTable.failed() && !spreadTable.failed()) {
            const VelocityDraw<RemainderTable> d{sparks.v0Min, speedTable, spreadTable, elevationBase};
            state = drawVelocities(d, speedDrawn, spreadDrawn, inTable, sparks, state);
            drawn = true;
        }
    }
    if (!drawn) { // few points, or no memory for the tables
        const VelocityDraw<DrawRemainder> d{sparks.v0Min, speedRemainder, spreadRemainder, elevationBase};
        state = drawVelocities(d, speedDrawn, spreadDrawn, inTable, sparks, state);
    }
    randomState = state;
}

void randomiseLifetimes(SparkSettings &sparks) noexcept {
    const int32_t count = sparks.pointCount;
    if (count <= 0) return;
    const int32_t ageMin = sparks.ageMin;
    int32_t *lifetimes = sparks.points.lifetime;
    if (sparks.ageMax <= ageMin) { // no draw: every lifetime is ageMin (1 for 0)
        const int32_t lifetime = ageMin == 0 ? 1 : ageMin;
        for (int32_t i = 0; i < count; ++i) lifetimes[i] = lifetime;
        return;
    }
    const DrawRemainder range(plix::wrapSub(sparks.ageMax, ageMin));
    auto lifetimeOf = [&](uint32_t drawn) {
        const int32_t lifetime = plix::wrapAdd(ageMin, range.of(drawValue(drawn)));
        return lifetime == 0 ? 1 : lifetime;
    };
    // Two points a step: both states follow from the pair's start, and the
    // next pair's start is two draws on.
    uint32_t state = randomState;
    int32_t i = 0;
    for (; i + 1 < count; i += 2) {
        lifetimes[i] = lifetimeOf(oneDraw(state));
        state = twoDraws(state);
        lifetimes[i + 1] = lifetimeOf(state);
    }
    if (i < count) {
        state = oneDraw(state);
        lifetimes[i] = lifetimeOf(state);
    }
    randomState = state;
}

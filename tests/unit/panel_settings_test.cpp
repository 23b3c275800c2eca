// What the panel's get callback shows and what its set callback stores and
// redraws; buildPanel without a lookup function or an instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "effect/launch.h"
#include "panel/panel.h"
#include "panel/panel_ids.h"
#include "fresh_thread.h"
#include "test_instance.h"

namespace {

using namespace plix::panel;
using plix::test::onFreshThread;
using plix::test::TestInstance;

// getSetting hands back a pointer that the caller reads, here as a double or an int according to
// the setting; these helpers are used only for ids expected to resolve, since a null pointer would
// be dereferenced.
double shownDouble(TestInstance &t, unsigned int id) { return *static_cast<double *>(getSetting(t.handle(), id)); }
int shownInt(TestInstance &t, unsigned int id) { return *static_cast<int *>(getSetting(t.handle(), id)); }

// The set callback takes the address of the value; every case in this file sees it return 1, even
// when nothing changes.
int setDouble(TestInstance &t, unsigned int id, double v) { return setSetting(t.handle(), id, &v); }
int setInt(TestInstance &t, unsigned int id, int v) { return setSetting(t.handle(), id, &v); }

// True when the address lies within the bytes of the instance, so a shown value is instance
// storage, though not necessarily the field its id names.
bool pointsInside(TestInstance &t, const void *address) {
    auto *p = static_cast<const char *>(address);
    auto *base = reinterpret_cast<const char *>(&t.inst);
    return p >= base && p < base + sizeof t.inst;
}

// Each setting's default is read back through the get callback.
TEST(PanelGet, FreshInstanceShowsDefaults) {
    TestInstance t(1);
    EXPECT_EQ(shownDouble(t, idV0Min), 1.0);
    EXPECT_EQ(shownDouble(t, idV0Max), 4.0);
    EXPECT_EQ(shownInt(t, idSpreadMin), 0);
    EXPECT_EQ(shownInt(t, idSpreadMax), 180);
    EXPECT_EQ(shownInt(t, idAgeMin), 10);
    EXPECT_EQ(shownInt(t, idAgeMax), 60);
    EXPECT_EQ(shownDouble(t, idGravity), 9.8);
    EXPECT_EQ(shownInt(t, idRecycle), 1);
    EXPECT_EQ(shownInt(t, idBirthRate), 60);
    EXPECT_EQ(shownInt(t, idStartFrame), 0);
    auto *avoid = static_cast<double *>(getSetting(t.handle(), idAvoidPos));
    ASSERT_NE(avoid, nullptr);
    EXPECT_EQ(avoid[0], -100.0);
    EXPECT_EQ(avoid[1], -100.0);
    EXPECT_EQ(avoid[2], 0.0);
    // The linkage id, an unknown id and id zero all give a null pointer rather than a value.
    EXPECT_EQ(getSetting(t.handle(), idLinkAge), nullptr);
    EXPECT_EQ(getSetting(t.handle(), PLIX_ID4('r', 'e', 'g', 'i')), nullptr);
    EXPECT_EQ(getSetting(t.handle(), 0), nullptr);
}

// Most ids are only checked to point inside the instance, because a sorted pair may show the other
// bound's field; gravity and the avoid position must be exactly their own fields.
TEST(PanelGet, AddressesAreTheInstanceOwnFields) {
    TestInstance t(1);
    const unsigned int ids[] = {idV0Min, idV0Max, idSpreadMin, idSpreadMax, idAgeMin, idAgeMax,
                                idGravity, idRecycle, idBirthRate, idStartFrame, idAvoidPos};
    for (unsigned int id : ids) EXPECT_TRUE(pointsInside(t, getSetting(t.handle(), id))) << id;
    EXPECT_EQ(getSetting(t.handle(), idGravity), &t.sparks().gravity);
    EXPECT_EQ(getSetting(t.handle(), idAvoidPos), t.sparks().avoidPos);
}

// Each pair shows sorted, storage keeps the order, showing writes nothing.
struct PairCase {
    // The name identifies the case in failure output and in the test name.
    const char *name;
    double lo, hi;           // stored lower and upper bound
    double shownLo, shownHi; // what the two controls show
};

// PrintTo lets googletest print a case by its name instead of its bytes.
void PrintTo(const PairCase &c, std::ostream *os) { *os << c.name; }

class PanelPairs : public ::testing::TestWithParam<PairCase> {};

// The same lower and upper values go into all three pairs, cast to int for spread and age.
TEST_P(PanelPairs, ShowSortedKeepStoredOrder) {
    const PairCase c = GetParam();
    TestInstance t(0);
    SparkSettings &s = t.sparks();
    s.v0Min = c.lo;
    s.v0Max = c.hi;
    s.spreadMin = static_cast<int>(c.lo);
    s.spreadMax = static_cast<int>(c.hi);
    s.ageMin = static_cast<int>(c.lo);
    s.ageMax = static_cast<int>(c.hi);
    // The snapshot taken before reading, compared byte for byte afterwards, shows that sorting
    // happens on display only and no stored bound is swapped.
    EffectInstance before;
    std::memcpy(&before, &t.inst, sizeof before);

    EXPECT_EQ(shownDouble(t, idV0Min), c.shownLo);
    EXPECT_EQ(shownDouble(t, idV0Max), c.shownHi);
    EXPECT_EQ(shownInt(t, idSpreadMin), static_cast<int>(c.shownLo));
    EXPECT_EQ(shownInt(t, idSpreadMax), static_cast<int>(c.shownHi));
    EXPECT_EQ(shownInt(t, idAgeMin), static_cast<int>(c.shownLo));
    EXPECT_EQ(shownInt(t, idAgeMax), static_cast<int>(c.shownHi));
    EXPECT_EQ(std::memcmp(&before, &t.inst, sizeof before), 0);
}

// For example Reversed stores 40 then 5 and shows 5 then 40, while the stored order stays 40, 5.
INSTANTIATE_TEST_SUITE_P(Cases, PanelPairs,
                         ::testing::Values(PairCase{"Ordered", 5, 40, 5, 40},
                                           PairCase{"Reversed", 40, 5, 5, 40},
                                           PairCase{"Equal", 7, 7, 7, 7},
                                           PairCase{"LowerAtZero", 0, 4, 0, 4},
                                           PairCase{"LowerBelowZero", -3, 4, -3, 4},
                                           PairCase{"BothBelowZero", -9, -2, -9, -2},
                                           PairCase{"ReversedBelowZero", -2, -9, -9, -2}),
                         [](const auto &info) { return std::string(info.param.name); });

// A lower speed below zero with the pair in order gives back each stored field itself, not a copy.
TEST(PanelGet, LowerSpeedAtOrBelowZeroShowsTheStoredField) {
    TestInstance t(0);
    t.sparks().v0Min = -0.5;
    EXPECT_EQ(getSetting(t.handle(), idV0Min), &t.sparks().v0Min);
    EXPECT_EQ(getSetting(t.handle(), idV0Max), &t.sparks().v0Max);
}

// A null lookup function or a null instance yields no panel; the failing lookup also checks that
// the lookup is never called without an instance.
TEST(PanelBuild, NoLookupFunctionOrInstanceBuildsNothing) {
    TestInstance t(0);
    EXPECT_EQ(buildPanel(nullptr, t.handle()), nullptr);
    EXPECT_EQ(buildPanel([](const char *, int) -> void * { ADD_FAILURE(); return nullptr; }, nullptr),
              nullptr);
}

TEST(PanelGet, NoInstanceShowsNothing) { EXPECT_EQ(getSetting(nullptr, idGravity), nullptr); }

// Each value is stored as given, with no clamping or reordering: a spread of 400, a lower age
// above the upper, a negative gravity and a zero rate all stay.
TEST(PanelSet, StoresEachKindUnchecked) {
    TestInstance t(0);
    EXPECT_EQ(setDouble(t, idV0Min, -7.25), 1);
    EXPECT_EQ(setDouble(t, idV0Max, -8.5), 1);
    EXPECT_EQ(setInt(t, idSpreadMin, 400), 1);
    EXPECT_EQ(setInt(t, idSpreadMax, -30), 1);
    EXPECT_EQ(setInt(t, idAgeMin, 90), 1);
    EXPECT_EQ(setInt(t, idAgeMax, -1), 1);
    EXPECT_EQ(setDouble(t, idGravity, -1.5), 1);
    EXPECT_EQ(setInt(t, idRecycle, 2), 1);
    EXPECT_EQ(setInt(t, idBirthRate, 0), 1);
    EXPECT_EQ(setInt(t, idStartFrame, -12), 1);
    double avoid[3] = {1.5, -2.5, 3.25};
    EXPECT_EQ(setSetting(t.handle(), idAvoidPos, avoid), 1);

    const SparkSettings &s = t.sparks();
    EXPECT_EQ(s.v0Min, -7.25);
    EXPECT_EQ(s.v0Max, -8.5);
    EXPECT_EQ(s.spreadMin, 400);
    EXPECT_EQ(s.spreadMax, -30);
    EXPECT_EQ(s.ageMin, 90);
    EXPECT_EQ(s.ageMax, -1);
    EXPECT_EQ(s.gravity, -1.5);
    EXPECT_EQ(s.recycle, 2);
    EXPECT_EQ(s.birthRate, 0);
    EXPECT_EQ(s.startFrame, -12);
    EXPECT_EQ(s.avoidPos[0], 1.5);
    EXPECT_EQ(s.avoidPos[1], -2.5);
    EXPECT_EQ(s.avoidPos[2], 3.25);
}

// The double triple is placed at offset 1 and the int at offset 3, so the set callback must read
// values without assuming their alignment.
TEST(PanelSet, ReadsValuesAtAnyAlignment) {
    TestInstance t(0);
    alignas(8) unsigned char buf[32] = {};
    const double avoid[3] = {4.0, 5.0, 6.0};
    std::memcpy(buf + 1, avoid, sizeof avoid);
    setSetting(t.handle(), idAvoidPos, buf + 1);
    const int rate = 75;
    std::memcpy(buf + 3, &rate, sizeof rate);
    setSetting(t.handle(), idBirthRate, buf + 3);
    EXPECT_EQ(t.sparks().avoidPos[2], 6.0);
    EXPECT_EQ(t.sparks().birthRate, 75);
}

// An unbound id, an unknown id, a null value and a null instance each still return 1, yet neither
// the instance nor its spark arrays change by a byte.
TEST(PanelSet, UnboundOrMissingInputsChangeNothing) {
    TestInstance t(2);
    EffectInstance before;
    std::memcpy(&before, &t.inst, sizeof before);
    const std::vector<unsigned char> sparksBefore = t.sparkBytes();
    int one = 1;
    EXPECT_EQ(setSetting(t.handle(), idLinkAge, &one), 1);
    EXPECT_EQ(setSetting(t.handle(), PLIX_ID4('x', 'x', 'x', 'x'), &one), 1);
    EXPECT_EQ(setSetting(t.handle(), idV0Min, nullptr), 1);
    EXPECT_EQ(setSetting(nullptr, idV0Min, &one), 1);
    EXPECT_EQ(std::memcmp(&before, &t.inst, sizeof before), 0);
    EXPECT_EQ(sparksBefore, t.sparkBytes());
}

// How many draws an action takes on a fresh thread: the next draws it leaves
// are found in the sequence from the seed.
int drawsTakenBy(const std::function<void()> &action) {
    // Each fresh thread starts the sequence at the same seed, so the first 64 draws here are the
    // reference sequence.
    std::vector<int> sequence;
    onFreshThread([&] {
        for (int i = 0; i < 64; ++i) sequence.push_back(drawRandom());
    });
    std::vector<int> next;
    onFreshThread([&] {
        action();
        for (int i = 0; i < 3; ++i) next.push_back(drawRandom());
    });
    // The offset where the action's next three draws appear is the number of draws it took; only
    // offsets 0 to 61 fit, and anything else gives -1.
    for (size_t k = 0; k + 3 <= sequence.size(); ++k)
        if (std::equal(next.begin(), next.end(), sequence.begin() + static_cast<std::ptrdiff_t>(k)))
            return static_cast<int>(k);
    return -1;
}

struct DrawCase {
    const char *name;
    unsigned int id;
    double value; // the current value for the bounds: an unchanged edit still draws
    int draws;    // on two points: three per velocity, one per lifetime
};

void PrintTo(const DrawCase &c, std::ostream *os) { *os << c.name; }

class PanelDraws : public ::testing::TestWithParam<DrawCase> {};

// The value is passed as a double for the speeds and gravity, as three equal doubles for the avoid
// position, and as an int otherwise.
TEST_P(PanelDraws, BoundsRedrawOthersDoNot) {
    const DrawCase c = GetParam();
    const int taken = drawsTakenBy([&] {
        TestInstance t(2);
        if (c.id == idV0Min || c.id == idV0Max || c.id == idGravity) {
            setDouble(t, c.id, c.value);
        } else if (c.id == idAvoidPos) {
            double avoid[3] = {c.value, c.value, c.value};
            setSetting(t.handle(), c.id, avoid);
        } else {
            setInt(t, c.id, static_cast<int>(c.value));
        }
    });
    EXPECT_EQ(taken, c.draws);
}

// Either speed or spread bound redraws velocities only and either age bound lifetimes only;
// gravity, recycle, rate, start frame, avoid position and linkage take no draws at all.
INSTANTIATE_TEST_SUITE_P(Cases, PanelDraws,
                         ::testing::Values(DrawCase{"vmin", idV0Min, 1.0, 6},
                                           DrawCase{"vmax", idV0Max, 4.0, 6},
                                           DrawCase{"spmn", idSpreadMin, 0, 6},
                                           DrawCase{"spmx", idSpreadMax, 180, 6},
                                           DrawCase{"agmn", idAgeMin, 10, 2},
                                           DrawCase{"agmx", idAgeMax, 60, 2},
                                           DrawCase{"grav", idGravity, 1.0, 0},
                                           DrawCase{"recy", idRecycle, 0, 0},
                                           DrawCase{"rate", idBirthRate, 10, 0},
                                           DrawCase{"sprk", idStartFrame, 5, 0},
                                           DrawCase{"avoi", idAvoidPos, 1.0, 0},
                                           DrawCase{"lkag", idLinkAge, 1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PanelDraws, SpreadEditRedrawsOnlyVelocities) {
    // Fresh thread, defaults: the first point takes draws 41, 18467, 6334.
    onFreshThread([] {
        TestInstance t(1);
        // A lifetime written before the spread edit must survive it, showing the edit redraws
        // velocities alone.
        t.points().lifetime[0] = 33;
        setInt(t, idSpreadMin, 0);
        const double *v = t.points().velocity[0];
        EXPECT_NEAR(v[0], -1.117952, 1e-6);
        EXPECT_NEAR(v[1], 0.412232, 1e-6);
        EXPECT_NEAR(v[2], -0.753889, 1e-6);
        EXPECT_EQ(t.points().lifetime[0], 33);
    });
}

// With the default ages 10 and 60 the range is 50 wide, so the first draw 41 gives a lifetime of
// 10 + 41 = 51; the velocity component set before must stay 2.5.
TEST(PanelDraws, AgeEditRedrawsOnlyLifetimes) {
    onFreshThread([] {
        TestInstance t(1);
        t.points().velocity[0][1] = 2.5;
        setInt(t, idAgeMax, 60);
        EXPECT_EQ(t.points().lifetime[0], 10 + 41 % 50);
        EXPECT_EQ(t.points().velocity[0][1], 2.5);
    });
}

// The speed is the length of the velocity vector.
double speedOf(const double *v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// With the lower speed raised to 5 above the upper 4, the bounds are stored as set but shown as 4
// then 5, and draws start at the stored lower bound 5 and run upward.
TEST(PanelEdits, LowerSpeedAboveUpperShowsSortedAndDrawsUpward) {
    TestInstance t(300);
    setDouble(t, idV0Min, 5.0);
    EXPECT_EQ(t.sparks().v0Min, 5.0);
    EXPECT_EQ(t.sparks().v0Max, 4.0);
    EXPECT_EQ(shownDouble(t, idV0Min), 4.0);
    EXPECT_EQ(shownDouble(t, idV0Max), 5.0);
    double lowest = 1e9, highest = 0;
    for (size_t i = 0; i < t.count(); ++i) {
        lowest = std::min(lowest, speedOf(t.points().velocity[i]));
        highest = std::max(highest, speedOf(t.points().velocity[i]));
    }
    EXPECT_GE(lowest, 5.0 - 1e-9);
    EXPECT_LE(highest, 5.99 + 1e-9);
    EXPECT_GT(highest, 5.5); // the whole range is used, not only its start

    // The field that showed 4.0 writes the lower bound, not the upper one.
    setDouble(t, idV0Min, 3.0);
    // Lowering it to 3 puts the pair back in order, and both stored and shown values read 3 then
    // 4.
    EXPECT_EQ(t.sparks().v0Min, 3.0);
    EXPECT_EQ(t.sparks().v0Max, 4.0);
    EXPECT_EQ(shownDouble(t, idV0Min), 3.0);
    EXPECT_EQ(shownDouble(t, idV0Max), 4.0);
}

// With the lower age 70 above the upper 60, every lifetime is the stored lower bound 70 rather
// than a value between 60 and 70.
TEST(PanelEdits, LowerAgeAboveUpperGivesThatAgeToEverySpark) {
    TestInstance t(50);
    setInt(t, idAgeMin, 70);
    EXPECT_EQ(t.sparks().ageMin, 70);
    EXPECT_EQ(t.sparks().ageMax, 60);
    EXPECT_EQ(shownInt(t, idAgeMin), 60);
    EXPECT_EQ(shownInt(t, idAgeMax), 70);
    for (size_t i = 0; i < t.count(); ++i) EXPECT_EQ(t.points().lifetime[i], 70);
}

} // namespace

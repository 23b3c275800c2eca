// The host's services as a module reaches them: through the global lookup
// and the slots of each table.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "plix/host/slots.h"
#include "plix/standin/standin_host.h"

namespace plix::standin {
namespace {

// Each test gets a fresh StandinHost, which becomes the active host when it is constructed, so the
// lookup reaches it.
class HostServices : public ::testing::Test {
protected:
    // The table the module would get from the lookup.
    const void *lookup(const char *name) { return host.globalFunc()(name, 0); }
    // The table comes from the lookup by name, as a module would get it.
    const void *particles() { return lookup("Particle Services"); }

    StandinHost host;
};

// The lookup is asked eight times: four offered names, one unknown name, one null name, one
// withheld name and one name offered again. Only the null name is refused, and the fifth recorded
// call (index 4) is the unknown name.
TEST_F(HostServices, LookupAnswersOfferedServicesByNameAndRecordsEachAsk) {
    for (Service service : {Service::ObjectInfo, Service::ItemInfo, Service::Particles, Service::XPanel})
        EXPECT_EQ(lookup(serviceName(service)), host.serviceTable(service)) << serviceName(service);
    EXPECT_EQ(lookup("LW Scene Info"), nullptr);
    EXPECT_EQ(lookup(nullptr), nullptr);
    // A withheld service is not found by name even though its table still exists; offering it
    // again restores the answer.
    host.withhold(Service::ItemInfo);
    EXPECT_EQ(lookup("LW Item Info"), nullptr);
    host.offer(Service::ItemInfo);
    EXPECT_NE(lookup("LW Item Info"), nullptr);
    EXPECT_EQ(host.calls().count(CallKind::Lookup), 8u);
    EXPECT_EQ(host.calls().rejectedCount(), 1u);
    EXPECT_EQ(host.calls().calls()[4].name, "LW Scene Info");
}

// Slot 1 of the object table gives point counts and slot 9 of the item table gives parameters. In
// the cases, code 8 is the position and codes 2, 3 and 4 are the right, up and forward axes.
TEST_F(HostServices, ObjectsAnswerPointCountsAndParametersOverTime) {
    HostObject moving;
    moving.item = itemId(2);
    moving.pointCount = 12;
    moving.position = [](double t) { return geometry::Vec3{t, 2 * t, 3 * t}; };
    moving.axes = [](double t) { return geometry::Axes{{t, 0, 0}, {0, t, 0}, {0, 0, t}}; };
    host.addObject(HostObject::fixed(itemId(1), 5, {1, 2, 3}));
    host.addObject(moving);

    auto numPoints = slotEntry<ObjectNumPointsFunc>(lookup("LW Object Info"), 1);
    auto param = slotEntry<ItemParamFunc>(lookup("LW Item Info"), 9);
    EXPECT_EQ(numPoints(itemId(1)), 5);
    EXPECT_EQ(numPoints(itemId(2)), 12);
    // An item that was never added has 0 points.
    EXPECT_EQ(numPoints(itemId(3)), 0);

    struct Case {
        void *item;
        int code;
        double time;
        geometry::Vec3 expected;
    } cases[] = {
        {itemId(1), 8, 9.0, {1, 2, 3}},  {itemId(1), 2, 0.0, {1, 0, 0}}, {itemId(1), 3, 0.0, {0, 1, 0}},
        {itemId(1), 4, 0.0, {0, 0, 1}},  {itemId(2), 8, 0.5, {0.5, 1, 1.5}}, {itemId(2), 4, 2.0, {0, 0, 2}},
        {itemId(2), 1, 2.0, {0, 0, 0}},  {itemId(9), 8, 0.0, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        // Filled with 7 so that a zero answer shows the entry wrote it, refused asks included.
        double out[3] = {7, 7, 7};
        param(c.item, c.code, c.time, out);
        EXPECT_EQ((geometry::Vec3{out[0], out[1], out[2]}), c.expected) << "code " << c.code << " time " << c.time;
    }
    // One ItemParam record per case, in order: index 4 is item 2 at 0.5, index 6 is code 1 and
    // index 7 is item 9.
    const std::vector<HostCall> asked = host.calls().ofKind(CallKind::ItemParam);
    ASSERT_EQ(asked.size(), std::size(cases));
    EXPECT_EQ(asked[4].time, 0.5);
    EXPECT_TRUE(asked[6].rejected) << "unknown code";
    EXPECT_TRUE(asked[7].rejected) << "unknown item";
    // A null output pointer is refused and recorded.
    param(itemId(1), 8, 0.0, nullptr); // no place for the answer: refused, no crash
    EXPECT_TRUE(host.calls().calls().back().rejected);

    // An object replaced is asked afresh, also at the time asked last.
    double before[3], after[3];
    // At t=2 the moving object's right axis is {2,0,0}. The replacement's right axis is {0,0,-1}.
    // Same item and same time, so only the cache clearing in addObject lets the second answer
    // change.
    param(itemId(2), 2, 2.0, before);
    host.addObject(HostObject::fixed(itemId(2), 12, {}, geometry::Axes{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}));
    param(itemId(2), 2, 2.0, after);
    EXPECT_EQ((geometry::Vec3{before[0], before[1], before[2]}), (geometry::Vec3{2, 0, 0}));
    EXPECT_EQ((geometry::Vec3{after[0], after[1], after[2]}), (geometry::Vec3{0, 0, -1}));
}

TEST_F(HostServices, ParticleSystemKeepsWhatSetParticleStoresWithinItsCount) {
    // Slots 0, 2, 3, 7, 11 and 15 of the particle table: create, init, cleanup, attach, buffer and
    // set.
    auto create = slotEntry<ParticleCreateFunc>(particles(), 0);
    auto init = slotEntry<ParticleInitFunc>(particles(), 2);
    auto cleanup = slotEntry<ParticleCleanupFunc>(particles(), 3);
    auto attach = slotEntry<ParticleAttachFunc>(particles(), 7);
    auto buffer = slotEntry<ParticleBufferFunc>(particles(), 11);
    auto set = slotEntry<ParticleSetFunc>(particles(), 15);

    // 0x1021 combines the three buffers used below (0x1 positions, 0x20 ages, 0x1000 enables) and
    // leaves out 0x2.
    void *system = create(0x1021, 0);
    void *position = buffer(system, 0x1);
    void *age = buffer(system, 0x20);
    void *enable = buffer(system, 0x1000);
    EXPECT_EQ(buffer(system, 0x1), position) << "one handle per buffer";
    EXPECT_EQ(buffer(system, 0x2), nullptr) << "not created with that flag";
    attach(system, itemId(4));
    // Sets a count of 2, so indices 0 and 1 are accepted.
    init(system, 2);

    const float xyz[3] = {1.5f, -2.0f, 3.25f};
    const float a = 0.75f;
    // Only the first byte is 1; a set of an enable stores that byte.
    const unsigned char on[12] = {1};
    set(position, 1, xyz);
    set(age, 0, &a);
    set(enable, 1, &on);
    set(position, 2, xyz);      // beyond the count
    set(age, -1, &a);           // negative index
    set(itemId(77), 0, &a);     // not a buffer
    set(enable, 0, nullptr);    // no data

    // The system is found both by the item it is attached to and by its own handle.
    const ParticleSystemState *state = host.particles().attachedTo(itemId(4));
    ASSERT_EQ(state, host.particles().find(system));
    EXPECT_EQ(state->bufferFlags, 0x1021);
    EXPECT_EQ(state->count, 2);
    EXPECT_EQ(state->positions[1], (std::array<float, 3>{1.5f, -2.0f, 3.25f}));
    EXPECT_EQ(state->positions[0], (std::array<float, 3>{}));
    EXPECT_EQ(state->ages[0], 0.75f);
    // Index 0 was never set, so it stays 0; index 1 took the first byte of `on`.
    EXPECT_EQ(state->enabled, (std::vector<std::uint8_t>{0, 1}));
    // Five refusals: asking for the 0x2 buffer, plus the sets beyond the count, at index -1, to a
    // non-buffer and with null data.
    EXPECT_EQ(host.calls().rejectedCount(), 5u); // the 0x2 buffer and four sets

    const std::vector<HostCall> sets = host.calls().ofKind(CallKind::ParticleSet);
    // The first set was to positions: three floats, 12 bytes. sets[3] is the first refused set,
    // index 2 beyond the count.
    EXPECT_EQ(sets[0].code, 0x1);
    EXPECT_EQ(sets[0].dataSize, 12);
    EXPECT_EQ(sets[0].floats[2], 3.25f);
    EXPECT_TRUE(sets[3].rejected);

    // Clean-up empties the system but keeps it in the store, so `state` can still be read.
    cleanup(system);
    EXPECT_EQ(state->count, 0);
    EXPECT_TRUE(state->positions.empty());
    set(position, 0, xyz);
    EXPECT_TRUE(host.calls().calls().back().rejected) << "nothing to set after clean-up";
    // A negative count and cleaning up an unknown handle are both refused and recorded.
    init(system, -3);
    EXPECT_TRUE(host.calls().calls().back().rejected);
    cleanup(itemId(5));
    EXPECT_TRUE(host.calls().calls().back().rejected);
}

// Two systems with two particles each. The sets alternate between systems and buffers, so any
// remembered last buffer has to switch on each call.
TEST_F(HostServices, WithRecordingOffCallsAreCountedNotKept) {
    host.calls().setRecording(false);
    auto create = slotEntry<ParticleCreateFunc>(particles(), 0);
    auto init = slotEntry<ParticleInitFunc>(particles(), 2);
    auto buffer = slotEntry<ParticleBufferFunc>(particles(), 11);
    auto set = slotEntry<ParticleSetFunc>(particles(), 15);
    void *first = create(0x1021, 0);
    void *second = create(0x1021, 0);
    init(first, 2);
    init(second, 2);
    // Sets that go from buffer to buffer and system to system land where they are aimed.
    const float one = 1.0f, two = 2.0f, three = 3.0f;
    const float xyz[3] = {4.0f, 5.0f, 6.0f};
    set(buffer(first, 0x20), 0, &one);
    set(buffer(second, 0x20), 0, &two);
    set(buffer(first, 0x20), 1, &three);
    set(buffer(second, 0x1), 1, xyz);
    set(buffer(second, 0x20), 5, &one); // beyond the count
    set(itemId(77), 0, &one);           // not a buffer
    // `first` took ages 1 and 3. `second` took 2 at index 0 only; its set at 5 is beyond the
    // count.
    EXPECT_EQ(host.particles().find(first)->ages, (std::vector<float>{1.0f, 3.0f}));
    EXPECT_EQ(host.particles().find(second)->ages, (std::vector<float>{2.0f, 0.0f}));
    EXPECT_EQ(host.particles().find(second)->positions[1], (std::array<float, 3>{4.0f, 5.0f, 6.0f}));

    host.addObject(HostObject::fixed(itemId(1), 5, {1, 2, 3}));
    auto param = slotEntry<ItemParamFunc>(lookup("LW Item Info"), 9);
    double out[3] = {};
    param(itemId(1), 8, 0.0, out);
    param(itemId(1), 1, 0.0, out); // unknown code
    param(itemId(9), 8, 0.0, out); // unknown item

    EXPECT_TRUE(host.calls().calls().empty());
    EXPECT_EQ(host.calls().count(CallKind::ParticleCreate), 2u);
    // Six sets: four that land and two refused. The refusals come to four: those two sets plus the
    // unknown code and the unknown item. Asking for an existing buffer is not a refusal.
    EXPECT_EQ(host.calls().count(CallKind::ParticleSet), 6u);
    EXPECT_EQ(host.calls().count(CallKind::ItemParam), 3u);
    EXPECT_EQ(host.calls().rejectedCount(), 4u);
    EXPECT_EQ(host.particles().systemCount(), 2u);
}

// The modes play uses (positions dropped, buffers reused) against the
// default, for the same calls: every age and enable is that of the particle's
// last set, sets beyond the count or after clean-up are refused alike, and a
// frame that shrinks or grows the count sees only its own particles.
TEST(ParticleStoreModes, PlayModesKeepWhatEachSetStoresAndRefuseTheSame) {
    struct Mode {
        bool keepPositions, reuseBuffers;
    };
    const float xyz[3] = {4.0f, 5.0f, 6.0f};
    const unsigned char on[12] = {1};
    const auto play = [&](Mode mode) {
        // The store is driven directly, without a host.
        ParticleStore store;
        store.markSets(false);
        store.keepPositions(mode.keepPositions);
        store.reuseBuffers(mode.reuseBuffers);
        void *system = store.createSystem(0x1021, 0);
        void *position = store.buffer(system, 0x1), *age = store.buffer(system, 0x20), *enable = store.buffer(system, 0x1000);
        std::vector<std::string> seen;
        std::vector<bool> accepted;
        int flag = 0;
        // As the entry sets: the system set last straight away, anything else through set.
        const auto set = [&](void *buffer, int index, const void *data) {
            // quickSet is tried first, and set is called only when it does not accept the call.
            return store.quickSet(buffer, index, data) || store.set(buffer, index, data, flag);
        };
        // Frames of 3, 2 and 4 particles, each after clean-up and init, every particle set.
        for (int count : {3, 2, 4}) {
            // The frames shrink from 3 to 2 and grow to 4: the 2-particle frame must not show the
            // third particle of the frame before, and in the 4-particle frame indices 2 and 3 must
            // hold this frame's values.
            store.cleanup(system);
            accepted.push_back(set(age, 0, xyz)); // after clean-up: refused
            store.init(system, count);
            for (int i = 0; i < count; ++i) {
                // Each age is unique per frame, e.g. 20 and 21 in the 2-particle frame, so a value
                // left from another frame would show in `seen`.
                const float a[3] = {static_cast<float>(10 * count + i), 0.0f, 0.0f}; // room for any buffer's value
                accepted.push_back(set(position, i, xyz));
                accepted.push_back(set(age, i, a));
                accepted.push_back(set(enable, i, on));
            }
            accepted.push_back(set(age, count, xyz)); // beyond the count
            accepted.push_back(set(position, count, xyz)); // beyond the count
            accepted.push_back(set(position, 0, nullptr)); // no data
            const ParticleSystemState *state = store.find(system);
            // For count 2 this gives "2: 20.000000/1 21.000000/1".
            std::string frame = std::to_string(state->count) + ":";
            for (std::size_t i = 0; i < static_cast<std::size_t>(state->count); ++i)
                frame += " " + std::to_string(state->ages.at(i)) + "/" + std::to_string(state->enabled.at(i));
            seen.push_back(frame);
            // Without kept positions the vector stays empty, while ages and enables must still
            // match.
            EXPECT_EQ(state->positions.size(), mode.keepPositions ? static_cast<std::size_t>(count) : 0u);
            if (mode.keepPositions) {
                EXPECT_EQ(state->positions.back(), (std::array<float, 3>{4.0f, 5.0f, 6.0f}));
            }
        }
        return std::make_pair(seen, accepted);
    };
    // The default mode (positions kept, buffers not reused) is the reference the three play modes
    // are compared with.
    const auto reference = play({true, false});
    for (Mode mode : {Mode{false, false}, Mode{true, true}, Mode{false, true}}) {
        const auto result = play(mode);
        EXPECT_EQ(result.first, reference.first) << "positions kept " << mode.keepPositions << ", reused " << mode.reuseBuffers;
        EXPECT_EQ(result.second, reference.second) << "positions kept " << mode.keepPositions << ", reused " << mode.reuseBuffers;
    }
}

// The answers without recording (no lock, the last object and pose kept)
// are those with recording, call for call: objects asked in turn, moving and
// still, the same time for two objects, unknown codes and items, no place
// for the answer, an object replaced between two calls at the same time.
TEST(HostParameters, WithoutRecordingEveryAnswerIsTheRecordedOne) {
    // Position {speed·t, 1, -t}; the axes also change with time, so every code's answer depends on
    // the time.
    const auto moving = [](std::uintptr_t n, double speed) {
        HostObject object;
        object.item = itemId(n);
        object.pointCount = 3;
        object.position = [speed](double t) { return geometry::Vec3{speed * t, 1, -t}; };
        object.axes = [speed](double t) { return geometry::Axes{{speed, t, 0}, {0, 1, t}, {t, 0, 1}}; };
        return object;
    };
    struct Call {
        std::uintptr_t item;
        int code;
        double time;
        bool withPlace = true;
    };
    // Refused calls: code 5, items 9 and 4, and the null place. Item 3 has a still pose and is
    // asked at 0.5 and at 7.0.
    const Call calls[] = {{1, 2, 0.5}, {1, 3, 0.5}, {1, 4, 0.5}, {1, 8, 0.5}, {2, 2, 0.5}, {2, 8, 0.5},
                          {1, 8, 0.5}, {3, 8, 0.5}, {3, 2, 7.0},  {1, 8, 1.5}, {1, 5, 1.5}, {9, 8, 1.5},
                          {2, 8, 0.5, false},       {2, 4, 0.5}, {4, 8, 0.5}, {2, 8, 0.5}};
    const auto play = [&](bool recording) {
        StandinHost host;
        host.calls().setRecording(recording);
        host.addObject(moving(1, 2.0));
        host.addObject(moving(2, -3.0));
        host.addObject(HostObject::fixed(itemId(3), 4, {1, 2, 3}), Pose{{1, 2, 3}, {}});
        auto param = slotEntry<ItemParamFunc>(host.globalFunc()("LW Item Info", 0), 9);
        std::vector<std::array<double, 3>> answers;
        for (std::size_t k = 0; k < std::size(calls); ++k) {
            // Object 2 is replaced before the last call, which asks for item 2 at 0.5, a time
            // already asked for that item.
            if (k == std::size(calls) - 1) host.addObject(moving(2, 5.0)); // replaced: asked afresh at the same time
            // A call without a place leaves the 7s in both runs, so those answers must also agree.
            std::array<double, 3> out{7, 7, 7};
            param(itemId(calls[k].item), calls[k].code, calls[k].time, calls[k].withPlace ? out.data() : nullptr);
            answers.push_back(out);
        }
        return std::make_pair(answers, std::make_pair(host.calls().count(CallKind::ItemParam), host.calls().rejectedCount()));
    };
    const auto recorded = play(true), quiet = play(false);
    for (std::size_t k = 0; k < std::size(calls); ++k)
        EXPECT_EQ(recorded.first[k], quiet.first[k]) << "call " << k;
    EXPECT_EQ(recorded.second, quiet.second) << "counts of calls and of refused calls";
    EXPECT_EQ(quiet.second.second, 4u) << "unknown code, two unknown items, no place";
    // The new speed 5 at t=0.5 gives {2.5, 1, -0.5}.
    EXPECT_EQ(quiet.first.back(), (std::array<double, 3>{2.5, 1, -0.5})) << "the replaced object's own position";
}

TEST(HostActivity, OnlyTheActiveHostIsReachedAndNoneAnswersNull) {
    GlobalFunc *lookup = nullptr;
    {
        StandinHost first;
        // Taken from `first`, yet it reaches `second` as soon as `second` is constructed.
        lookup = first.globalFunc();
        StandinHost second;
        EXPECT_EQ(StandinHost::active(), &second);
        EXPECT_EQ(lookup("LW Item Info", 0), second.serviceTable(Service::ItemInfo));
        first.makeActive();
        EXPECT_EQ(lookup("LW Item Info", 0), first.serviceTable(Service::ItemInfo));
    }
    // `second` is destroyed first while `first` is active, which leaves `first` in place;
    // `first`'s destruction then clears the pointer.
    EXPECT_EQ(StandinHost::active(), nullptr);
    EXPECT_EQ(lookup("LW Item Info", 0), nullptr);
}

} // namespace
} // namespace plix::standin

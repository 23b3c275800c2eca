// A studio model without a module: two effects of a few sparks each, a panel
// of one control of each kind, and a record of every call with the thread
// it came on.
#pragma once

#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "studio/studio_model.h"

namespace plix::testing {

// This packs four characters into one unsigned int with the first character in the top byte. The
// array size of 5 counts the closing null, which is not used.
constexpr unsigned int id4(const char (&t)[5]) {
    return (unsigned(t[0]) << 24) | (unsigned(t[1]) << 16) | (unsigned(t[2]) << 8) | unsigned(t[3]);
}

// Each method that does work records its calling thread with note(). notes(), counts() and
// countStep() record nothing.
class FakeStudioModel : public studio::StudioModel {
public:
    // One call to enter(): the effect index, the control id and the value given.
    struct Entry {
        std::size_t effect;
        unsigned int id;
        standin::PanelValue value;
    };

    studio::StudioScene scene() override {
        note();
        studio::StudioScene scene;
        scene.name = "fake.scene";
        scene.fps = 25.0;
        scene.firstFrame = -2;
        scene.lastFrame = 3;
        scene.effects = {{"Left", 1, 3}, {"Right \"quoted\"", 2, 2}};
        // One emitter path with a position for each frame from -2 to 3, moving along x from 0 to
        // 5.
        scene.emitters = {{"Left", {-2, -1, 0, 1, 2, 3}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}}};
        scene.notes = {"a note"};
        scene.saveTarget = saveTarget;
        return scene;
    }

    std::vector<std::string> notes() override { return {"a note"}; }
    studio::StudioCounts counts() override { return {{-2, 3}, {{4, -1}, {0, 1}}, 0, false}; }
    bool countStep() override { return false; }
    void frame(int frame, geometry::SparkVisitor &visitor) override {
        note();
        const double f = frame;
        // There are two effects. The first has three sparks, and its second spark is parked. The
        // values 1e300 and -0.0 test how numbers are passed on unchanged. x follows the frame
        // number, and is twice the frame in the second effect.
        const geometry::FrameSparks sparks = {{{{f, 0.5, -1.0 / 3.0}, 0.1f, false}, {{-100, -100, 0}, 0.75f, true},
                 {{1e300, -0.0, 2.5}, 1.0f / 3.0f, false}},
                {{{f * 2, 1, 2}, 0.0f, false}, {{3, 4, 5}, 0.5f, false}}};
        for (const auto &effect : sparks) {
            visitor.effect(effect.size());
            for (const geometry::SparkSample &spark : effect) visitor.spark(spark);
        }
    }

    std::vector<standin::PanelControl> panel(std::size_t effect) override {
        note();
        // Only effects 0 and 1 exist. The API answers this throw with 404.
        if (effect >= 2) throw std::out_of_range("no such effect");
        // vmin shows the last value entered. LinkAge has an empty value, which the API sends as
        // null.
        return {{id4("vmin"), "v0 min", "float", "float", vmin},
                {id4("spmn"), "Spread min", "iSlider", "integer", 0},
                {id4("recy"), "Recycle?", "iBoolean", "integer", 1},
                {id4("avoi"), "Avoid_Pos", "float3", "float3", geometry::Vec3{-100, -100, 0}},
                {id4("lkag"), "LinkAge", "iBoolean", "integer", standin::PanelValue{}}};
    }

    bool enter(std::size_t effect, unsigned int id, const standin::PanelValue &value) override {
        note();
        // Every call is recorded and accepted. Only "vmin" changes what the panel shows
        // afterwards.
        entries.push_back({effect, id, value});
        if (id == id4("vmin")) vmin = std::get<double>(value);
        return true;
    }

    std::string save() override {
        note();
        // The count rises before a failure is thrown, so failed saves are counted too.
        ++saves;
        if (saveFails) throw std::runtime_error("cannot write " + saveTarget + ": disk full");
        return saveTarget;
    }

    // The list is copied under the lock, because note() appends to it from the module thread.
    std::vector<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

    std::vector<Entry> entries;
    double vmin = 1.0;
    int saves = 0;
    bool saveFails = false;
    std::string saveTarget = "/somewhere/fake.scene";

private:
    void note() {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.push_back(std::this_thread::get_id());
    }
    std::mutex mutex_;
    std::vector<std::thread::id> threads_;
};

} // namespace plix::testing

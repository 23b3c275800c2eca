// The stand-in host: the services a module looks up through the global
// lookup ("LW Object Info", "LW Item Info", "Particle Services", "LWXPanel"),
// the scene objects they describe, and a record of every call.
//
// The host's global lookup and its service entries carry no user data, so the
// host they reach is process-wide: the one made active last (each StandinHost
// makes itself active when constructed and steps down when destroyed). Calls
// that arrive with no active host get zero / null answers.
//
// The host's state is guarded by one lock, so calls from several threads do
// not corrupt it (instances created side by side), with one exception: while
// recording is off, the entries the module calls for every spark (item
// parameter, set particle) take no lock, look nothing up by hash and record
// nothing but counts, so the frames of all instances are played on one thread
// at a time, as the player and the studio do. The accessors that return
// references (calls(), particles(), panels()) are meant to be read while the
// module is idle.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "plix/host/plugin_abi.h"
#include "plix/host/service_abi.h"
#include "plix/standin/call_log.h"
#include "plix/standin/panel_toolkit.h"
#include "plix/standin/particle_store.h"
#include "plix/standin/host_object.h"

namespace plix::standin {

// Service names as the module asks for them.
const char *serviceName(Service service);

class StandinHost {
public:
    StandinHost();
    ~StandinHost();
    StandinHost(const StandinHost &) = delete;
    StandinHost &operator=(const StandinHost &) = delete;

    // The host that the global lookup and the service entries reach.
    static StandinHost *active() { return active_.load(std::memory_order_acquire); }
    void makeActive();

    // The global lookup to hand to activations.
    GlobalFunc *globalFunc() const;

    // ---- scene ------------------------------------------------------------
    // Adds an object, or replaces the one with the same item. `still`, for an
    // object that never moves, is its one pose, answered at every time
    // without evaluating its motion.
    void addObject(HostObject object, std::optional<Pose> still = std::nullopt);
    const HostObject *object(const void *item) const;

    struct ObjectEntry {
        HostObject object;
        std::optional<Pose> still;
    };
    // The object of the module's item-parameter calls: the one asked for last
    // is kept, so a frame's calls find it without a look-up.
    const ObjectEntry *parameterObject(const void *item) {
        if (item != parameterItem_ || parameterObject_ == nullptr) findParameterObject(item);
        return parameterObject_;
    }
    // An object's pose at a time. The module asks for the three axes and the
    // position of one time in a row, so the motion is evaluated once per
    // object and time and the last pose is kept.
    const Pose &poseOf(const ObjectEntry &entry, double time) {
        if (entry.still) return *entry.still;
        if (poseObject_ != &entry || poseTimeBits_ != std::bit_cast<std::uint64_t>(time)) evaluatePose(entry, time);
        return pose_;
    }

    // The answer kept for an item parameter call while recording is off, or
    // null: the module asks the three axes and the position of one item and
    // time in a row, many times a frame, so the answers of the object and
    // pose asked last are kept by code and served without a branch on either.
    const geometry::Vec3 *quickParameter(const void *item, int code, double time) const {
        if (item != quick_.item || static_cast<unsigned>(code) >= quick_.byCode.size()) return nullptr;
        if (!quick_.anyTime && quick_.timeBits != std::bit_cast<std::uint64_t>(time)) return nullptr;
        return quick_.byCode[static_cast<unsigned>(code)];
    }
    // Keeps the answers for `item` at `time` (after a call answered without recording).
    void keepQuickParameters(const void *item, const ObjectEntry &entry, double time);

    // ---- services -----------------------------------------------------------
    // A withheld service is answered with null by the global lookup.
    void withhold(Service service) { setOffered(service, false); }
    void offer(Service service) { setOffered(service, true); }
    bool offers(Service service) const;
    // The table the lookup hands out for a service (slots as the module uses them).
    void *const *serviceTable(Service service) const;

    // ---- what happened --------------------------------------------------
    CallLog &calls() { return log_; }
    const CallLog &calls() const { return log_; }
    ParticleStore &particles() { return particles_; }
    const ParticleStore &particles() const { return particles_; }
    PanelToolkit &panels() { return panels_; }
    const PanelToolkit &panels() const { return panels_; }

    // Used by the service entries: all host state changes go through here.
    std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(mutex_); }

private:
    void setOffered(Service service, bool offered);
    void findParameterObject(const void *item);
    void evaluatePose(const ObjectEntry &entry, double time);

    static inline std::atomic<StandinHost *> active_{nullptr};

    mutable std::mutex mutex_;
    std::unordered_map<const void *, ObjectEntry> objects_;
    const void *parameterItem_ = nullptr;            // the item parameterObject answered last
    const ObjectEntry *parameterObject_ = nullptr;   // its object; both cleared by addObject
    const ObjectEntry *poseObject_ = nullptr;        // whose pose pose_ is; none after addObject
    std::uint64_t poseTimeBits_ = 0;
    Pose pose_{};
    struct QuickParameters {
        const void *item = reinterpret_cast<const void *>(~std::uintptr_t{0}); // no item's
        bool anyTime = false;      // a still object's: the same at every time
        std::uint64_t timeBits = 0;
        std::array<const geometry::Vec3 *, PLIX_PARAM_W_POSITION + 1> byCode{}; // into a still pose or pose_
    };
    QuickParameters quick_{}; // forgotten by addObject and whenever pose_ changes
    std::array<bool, 5> offered_{true, true, true, true, true};
    std::array<void *, PLIX_OBJECT_INFO_SLOTS> objectInfoTable_{};
    std::array<void *, PLIX_ITEM_INFO_SLOTS> itemInfoTable_{};
    std::array<void *, PLIX_PARTICLE_SLOTS> particleTable_{};
    std::array<void *, PLIX_XPANEL_SLOTS> xpanelTable_{};
    CallLog log_;
    ParticleStore particles_;
    PanelToolkit panels_;
};

} // namespace plix::standin

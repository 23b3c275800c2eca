/*
 * Stands in for the host application that modules query. A module gets a plain lookup function,
 * which finds the one active host through an atomic pointer, matches the requested name against
 * the offered services and returns that service's slot table, recording each ask as a HostCall
 * under the host's lock. Constructing a host fills its four tables and then makes it the active
 * host. Destroying a host clears the pointer only if that host is still the active one. Objects
 * are kept by item pointer, and adding one drops the cached object, pose and quick answers, so
 * later parameter queries are worked out again.
 */
#include "plix/standin/standin_host.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "service_tables.h"

namespace plix::standin {
namespace {

// The names the lookup can match; Global has no entry here, so it is never returned.
constexpr Service offeredServices[] = {Service::ObjectInfo, Service::ItemInfo, Service::Particles,
                                       Service::XPanel};

// Answers nullptr when no host is active; `useCode` is only recorded.
void *globalLookup(const char *name, int useCode) noexcept {
    StandinHost *host = StandinHost::active();
    if (!host) return nullptr;
    void *table = nullptr;
    {
        // One lock covers both the offered check and the recording, so each call is recorded in
        // the order it was answered.
        auto guard = host->lock();
        HostCall call;
        call.kind = CallKind::Lookup;
        call.service = Service::Global;
        call.code = useCode;
        if (name) {
            call.name = name;
            // A name that matches but belongs to a withheld service gives nullptr just as an
            // unknown name does.
            for (Service service : offeredServices)
                if (std::strcmp(name, serviceName(service)) == 0 && host->offers(service))
                    table = const_cast<void **>(host->serviceTable(service));
        }
        call.pointer = table;
        // Only a null name counts as rejected: in the test, "LW Scene Info" and a withheld name
        // return null but are not counted as refused.
        call.rejected = !name;
        host->calls().add(std::move(call));
    }
    return table;
}

} // namespace

const char *serviceName(Service service) {
    switch (service) {
    case Service::Global: return "";
    case Service::ObjectInfo: return PLIX_SERVICE_OBJECT_INFO;
    case Service::ItemInfo: return PLIX_SERVICE_ITEM_INFO;
    case Service::Particles: return PLIX_SERVICE_PARTICLES;
    case Service::XPanel: return PLIX_SERVICE_XPANEL;
    }
    return "";
}

StandinHost::StandinHost() {
    // The tables are filled before the host becomes reachable, so a lookup never sees an unfilled
    // table.
    detail::fillObjectInfoTable(objectInfoTable_);
    detail::fillItemInfoTable(itemInfoTable_);
    detail::fillParticleTable(particleTable_);
    detail::fillXPanelTable(xpanelTable_);
    makeActive();
}

StandinHost::~StandinHost() {
    StandinHost *self = this;
    // If another host has become active since, the exchange fails and that host stays reachable;
    // HostActivity destroys a host that is no longer active to check this.
    active_.compare_exchange_strong(self, nullptr);
}

// The host reached by the global lookup and the service entries: they carry
// no user data, so there is one per process.
void StandinHost::makeActive() { active_.store(this); }

// The function carries no host and reaches whichever host is active when it is called, which need
// not be this one.
GlobalFunc *StandinHost::globalFunc() const { return globalLookup; }

// insert_or_assign replaces an earlier object with the same item. The caches are cleared even
// then, so asking for a replaced object again at the same time gives the new pose rather than the
// stored one.
void StandinHost::addObject(HostObject object, std::optional<Pose> still) {
    auto guard = lock();
    const void *item = object.item;
    objects_.insert_or_assign(item, ObjectEntry{std::move(object), still});
    parameterItem_ = nullptr;
    parameterObject_ = nullptr;
    poseObject_ = nullptr;
    quick_ = {};
}

// Keeps pointers into the pose for the three axis codes and the position code, so a repeated ask
// for the same item can skip the lookup and the evaluation; `anyTime` marks an object given a
// still pose.
void StandinHost::keepQuickParameters(const void *item, const ObjectEntry &entry, double time) {
    const Pose &pose = poseOf(entry, time);
    quick_.item = item;
    quick_.anyTime = entry.still.has_value();
    // Times are compared bit for bit, so 0.0 and -0.0 count as different times.
    quick_.timeBits = std::bit_cast<std::uint64_t>(time);
    quick_.byCode = {};
    quick_.byCode[PLIX_PARAM_RIGHT] = &pose.axes.x;
    quick_.byCode[PLIX_PARAM_UP] = &pose.axes.y;
    quick_.byCode[PLIX_PARAM_FORWARD] = &pose.axes.z;
    quick_.byCode[PLIX_PARAM_W_POSITION] = &pose.position;
}

// A miss is cached too: `parameterObject_` becomes null and `parameterItem_` still records the
// item.
void StandinHost::findParameterObject(const void *item) {
    const auto found = objects_.find(item);
    parameterObject_ = found == objects_.end() ? nullptr : &found->second;
    parameterItem_ = item;
}

// An object without a position or axes function gives a zero vector or default axes at every time.
void StandinHost::evaluatePose(const ObjectEntry &entry, double time) {
    const HostObject &object = entry.object;
    quick_ = {}; // its answers may point into pose_
    pose_.position = object.position ? object.position(time) : geometry::Vec3{};
    pose_.axes = object.axes ? object.axes(time) : geometry::Axes{};
    poseObject_ = &entry;
    poseTimeBits_ = std::bit_cast<std::uint64_t>(time); // the same time to the bit
}

const HostObject *StandinHost::object(const void *item) const {
    const auto found = objects_.find(item);
    return found == objects_.end() ? nullptr : &found->second.object;
}

// Indexed by the enum's value. It takes no lock of its own; the lookup calls it while holding the
// lock.
bool StandinHost::offers(Service service) const { return offered_[static_cast<std::size_t>(service)]; }

void StandinHost::setOffered(Service service, bool offered) {
    auto guard = lock();
    offered_[static_cast<std::size_t>(service)] = offered;
}

// Global has no table, so it gives nullptr.
void *const *StandinHost::serviceTable(Service service) const {
    switch (service) {
    case Service::ObjectInfo: return objectInfoTable_.data();
    case Service::ItemInfo: return itemInfoTable_.data();
    case Service::Particles: return particleTable_.data();
    case Service::XPanel: return xpanelTable_.data();
    case Service::Global: break;
    }
    return nullptr;
}

} // namespace plix::standin

// "LW Object Info" and "LW Item Info": the scene objects, as the module asks.
#include "plix/host/slots.h"
#include "plix/standin/standin_host.h"
#include "service_tables.h"

namespace plix::standin::detail {
namespace {

int numPoints(void *item) noexcept {
    StandinHost *host = StandinHost::active();
    if (!host) return 0;
    auto guard = host->lock();
    const HostObject *object = host->object(item);
    HostCall call;
    call.kind = CallKind::PointCount;
    call.service = Service::ObjectInfo;
    call.slot = PLIX_OBJECT_NUM_POINTS;
    call.item = item;
    call.count = object ? object->pointCount : 0;
    call.rejected = !object;
    host->calls().add(std::move(call));
    return object ? object->pointCount : 0;
}

// The answer for one parameter code; false for an unknown code.
bool parameter(StandinHost &host, const StandinHost::ObjectEntry &object, int code, double time, geometry::Vec3 &out) {
    switch (code) {
    case PLIX_PARAM_RIGHT: out = host.poseOf(object, time).axes.x; return true;
    case PLIX_PARAM_UP: out = host.poseOf(object, time).axes.y; return true;
    case PLIX_PARAM_FORWARD: out = host.poseOf(object, time).axes.z; return true;
    case PLIX_PARAM_W_POSITION: out = host.poseOf(object, time).position; return true;
    default: return false;
    }
}

void recordItemParam(StandinHost &host, void *item, int code, double time, const geometry::Vec3 &value, bool known) {
    HostCall call;
    call.kind = CallKind::ItemParam;
    call.service = Service::ItemInfo;
    call.slot = PLIX_ITEM_PARAM;
    call.item = item;
    call.code = code;
    call.time = time;
    call.values = {value.x, value.y, value.z};
    call.rejected = !known;
    host.calls().add(std::move(call));
}

// Every call but one answered from the kept answers without recording.
[[gnu::noinline]] void itemParamSlow(StandinHost *host, void *item, int code, double time, double out[3]) {
    geometry::Vec3 value;
    if (host && !host->calls().recording()) {
        const StandinHost::ObjectEntry *object = host->parameterObject(item);
        const bool known = object && out && parameter(*host, *object, code, time, value);
        if (known) host->keepQuickParameters(item, *object, time);
        host->calls().tally(CallKind::ItemParam, !known);
    } else if (host) {
        auto guard = host->lock();
        const StandinHost::ObjectEntry *object = host->parameterObject(item);
        const bool known = object && out && parameter(*host, *object, code, time, value);
        recordItemParam(*host, item, code, time, value, known);
    }
    if (!out) return;
    out[0] = value.x;
    out[1] = value.y;
    out[2] = value.z;
}

// Four calls for every spark launched, many a frame: without recording, the
// answer kept for the item, code and time, with no lock, no look-up and no
// record; the rest is left to itemParamSlow.
void itemParam(void *item, int code, double time, double out[3]) noexcept {
    StandinHost *host = StandinHost::active();
    const geometry::Vec3 *value = host && out ? host->quickParameter(item, code, time) : nullptr;
    if (value == nullptr || host->calls().recording()) return itemParamSlow(host, item, code, time, out);
    out[0] = value->x;
    out[1] = value->y;
    out[2] = value->z;
    host->calls().tally(CallKind::ItemParam, false);
}

} // namespace

void fillObjectInfoTable(std::array<void *, PLIX_OBJECT_INFO_SLOTS> &table) {
    setSlot<ObjectNumPointsFunc>(table.data(), PLIX_OBJECT_NUM_POINTS, numPoints);
}

void fillItemInfoTable(std::array<void *, PLIX_ITEM_INFO_SLOTS> &table) {
    setSlot<ItemParamFunc>(table.data(), PLIX_ITEM_PARAM, itemParam);
}

} // namespace plix::standin::detail

/*
 * Drives a loaded module's displacement handler and interface servers from the host side.
 * HandlerServer::activate passes the module a record whose three table pointers refer to this
 * server's own instance, item and render arrays, so the module's activation fills those slots,
 * along with the record's evaluate and flags entries. Every later call reads its slot and, when
 * the module left it null, gives a null, zero or no-op answer instead. Calls made before activate
 * therefore see only the slots as they stood then.
 */
#include "plix/standin/effect_servers.h"

#include <algorithm>

namespace plix::standin {
namespace {

// Turns a slot's stored address back into a callable entry; the caller must name the function type
// that matches that slot, and a null slot stays null.
template <class Fn>
Fn *entry(const void *slot) {
    return reinterpret_cast<Fn *>(const_cast<void *>(slot));
}

} // namespace

// The record's table pointers refer into this object's own arrays, so the module's activation
// writes its entries straight into them.
HandlerServer::HandlerServer(const ModuleFile &module, StandinHost &host) : module_(module), host_(host) {
    record_.instanceTable = instanceTable_.data();
    record_.itemTable = itemTable_.data();
    record_.renderTable = renderTable_.data();
}

// -1 when the module offers no displacement handler server or that server has no activate entry;
// otherwise the module's own result.
int HandlerServer::activate(int version) {
    const ServerRow *server = module_.findServer(PLIX_CLASS_DISPLACEMENT_HANDLER);
    if (!server || !server->activate) return -1;
    return server->activate(version, host_.globalFunc(), &record_, module_.serverData());
}

// With no create entry this answers null and leaves errorText as it was.
void *HandlerServer::create(void *item, const char **errorText, void *priv) {
    auto *fn = entry<CreateEntry>(instanceTable_[PLIX_INSTANCE_CREATE]);
    return fn ? fn(priv, item, errorText) : nullptr;
}

void HandlerServer::destroy(void *instance) {
    if (auto *fn = entry<DestroyEntry>(instanceTable_[PLIX_INSTANCE_DESTROY])) fn(instance);
}

const char *HandlerServer::copy(void *destination, void *source) {
    auto *fn = entry<CopyEntry>(instanceTable_[PLIX_INSTANCE_COPY]);
    return fn ? fn(destination, source) : nullptr;
}

const char *HandlerServer::load(void *instance, const LoadState *state) {
    auto *fn = entry<LoadEntry>(instanceTable_[PLIX_INSTANCE_LOAD]);
    return fn ? fn(instance, state) : nullptr;
}

const char *HandlerServer::save(void *instance, const SaveState *state) {
    auto *fn = entry<SaveEntry>(instanceTable_[PLIX_INSTANCE_SAVE]);
    return fn ? fn(instance, state) : nullptr;
}

const char *HandlerServer::describe(void *instance) {
    auto *fn = entry<DescribeEntry>(instanceTable_[PLIX_INSTANCE_DESCRIBE]);
    return fn ? fn(instance) : nullptr;
}

const void **HandlerServer::useItems(void *instance) {
    auto *fn = entry<UseItemsEntry>(itemTable_[PLIX_ITEM_USE_ITEMS]);
    return fn ? fn(instance) : nullptr;
}

void HandlerServer::changeId(void *instance, const void **ids) {
    if (auto *fn = entry<ChangeIdEntry>(itemTable_[PLIX_ITEM_CHANGE_ID])) fn(instance, ids);
}

const char *HandlerServer::renderInit(void *instance, int mode) {
    auto *fn = entry<RenderInitEntry>(renderTable_[PLIX_RENDER_INIT]);
    return fn ? fn(instance, mode) : nullptr;
}

void HandlerServer::renderCleanup(void *instance) {
    if (auto *fn = entry<RenderCleanupEntry>(renderTable_[PLIX_RENDER_CLEANUP])) fn(instance);
}

const char *HandlerServer::newTime(void *instance, int frame, double time) {
    auto *fn = entry<NewTimeEntry>(renderTable_[PLIX_RENDER_NEW_TIME]);
    return fn ? fn(instance, frame, time) : nullptr;
}

// The record is passed by address: the module writes newPos in place, and callers read it back
// afterwards.
void HandlerServer::evaluate(void *instance, DisplacementAccess &access) {
    if (auto *fn = entry<EvaluateEntry>(record_.evaluate)) fn(instance, &access);
}

// newPos starts as a copy of oldPos, so a module that leaves it alone hands back the input point:
// (1,2,3) comes back as (1,2,3).
geometry::Vec3 HandlerServer::evaluate(void *instance, geometry::Vec3 oldPos) {
    DisplacementAccess access{};
    access.oldPos[0] = oldPos.x;
    access.oldPos[1] = oldPos.y;
    access.oldPos[2] = oldPos.z;
    access.newPos[0] = oldPos.x;
    access.newPos[1] = oldPos.y;
    access.newPos[2] = oldPos.z;
    evaluate(instance, access);
    return {access.newPos[0], access.newPos[1], access.newPos[2]};
}

std::vector<geometry::Vec3> HandlerServer::evaluateAll(void *instance, int calls) {
    std::vector<geometry::Vec3> positions;
    evaluateAll(instance, calls, positions);
    return positions;
}

// Clears first, so the caller's vector keeps its capacity across frames; a negative count reserves
// nothing and yields an empty vector.
void HandlerServer::evaluateAll(void *instance, int calls, std::vector<geometry::Vec3> &positions) {
    positions.clear();
    positions.reserve(static_cast<std::size_t>(std::max(calls, 0)));
    for (int i = 0; i < calls; ++i) positions.push_back(evaluate(instance));
}

// The entry is looked up once for all calls; `positions` must have room for `calls` values, and
// with no entry each comes back as the zeroed record's newPos, (0,0,0).
void HandlerServer::evaluateInto(void *instance, int calls, geometry::Vec3 *positions) {
    auto *fn = entry<EvaluateEntry>(record_.evaluate);
    DisplacementAccess access{};
    for (int i = 0; i < calls; ++i) {
        // Each call sees a record as evaluate(instance) hands it: a point at the origin.
        access = DisplacementAccess{};
        if (fn) fn(instance, &access);
        positions[i] = {access.newPos[0], access.newPos[1], access.newPos[2]};
    }
}

// 0 when the module gave no flags entry.
unsigned int HandlerServer::flags(void *instance) {
    auto *fn = entry<FlagsEntry>(record_.flags);
    return fn ? fn(instance) : 0u;
}

// The record carries the instance and the same prefill in all three of its pointer fields; without
// an interface server or its activate entry, the activation is returned without calling the
// module.
InterfaceActivation InterfaceServer::activate(void *instance, int version, void *prefill) {
    InterfaceActivation activation;
    activation.record = {instance, prefill, prefill, prefill};
    const ServerRow *server = module_.findServer(PLIX_CLASS_DISPLACEMENT_INTERFACE);
    if (!server || !server->activate) return activation;
    activation.result = server->activate(version, host_.globalFunc(), &activation.record, module_.serverData());
    return activation;
}

} // namespace plix::standin

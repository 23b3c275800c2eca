// "Particle Services": systems and their buffers, kept in the host's store.
#include "plix/host/slots.h"
#include "plix/standin/standin_host.h"
#include "service_tables.h"

#include <cstring>

namespace plix::standin::detail {
namespace {

// Fills the fields every particle entry records the same way: kind, the particle service and the
// slot.
HostCall particleCall(CallKind kind, int slot) {
    HostCall call;
    call.kind = kind;
    call.service = Service::Particles;
    call.slot = slot;
    return call;
}

// The buffer flags go into the record's code field and the type into its count field; with no
// active host, nothing is created and null is answered.
void *createSystem(int bufferFlags, int type) noexcept {
    StandinHost *host = StandinHost::active();
    if (!host) return nullptr;
    auto guard = host->lock();
    HostCall call = particleCall(CallKind::ParticleCreate, PLIX_PARTICLE_CREATE);
    call.code = bufferFlags;
    call.count = type;
    call.system = host->particles().createSystem(bufferFlags, type);
    void *system = call.system;
    host->calls().add(std::move(call));
    return system;
}

// Answers the count when the store accepts it, and 0 when there is no host or the store refuses it
// (an unknown system or a negative count).
int initSystem(void *system, int count) noexcept {
    StandinHost *host = StandinHost::active();
    if (!host) return 0;
    auto guard = host->lock();
    HostCall call = particleCall(CallKind::ParticleInit, PLIX_PARTICLE_INIT);
    call.system = system;
    call.count = count;
    call.rejected = !host->particles().init(system, count);
    const int result = call.rejected ? 0 : count;
    host->calls().add(std::move(call));
    return result;
}

// An unknown handle is recorded as rejected and changes nothing in the store.
void cleanupSystem(void *system) noexcept {
    StandinHost *host = StandinHost::active();
    if (!host) return;
    auto guard = host->lock();
    HostCall call = particleCall(CallKind::ParticleCleanup, PLIX_PARTICLE_CLEANUP);
    call.system = system;
    call.rejected = !host->particles().cleanup(system);
    host->calls().add(std::move(call));
}

void attachSystem(void *system, void *item) noexcept {
    StandinHost *host = StandinHost::active();
    if (!host) return;
    auto guard = host->lock();
    HostCall call = particleCall(CallKind::ParticleAttach, PLIX_PARTICLE_ATTACH);
    call.system = system;
    call.item = item;
    call.rejected = !host->particles().attach(system, item);
    host->calls().add(std::move(call));
}

// Null, recorded as rejected, for an unknown system, a flag that is not exactly one of the three
// buffer flags, or one the system was not created with.
void *bufferHandle(void *system, int flag) noexcept {
    StandinHost *host = StandinHost::active();
    if (!host) return nullptr;
    auto guard = host->lock();
    HostCall call = particleCall(CallKind::ParticleBuffer, PLIX_PARTICLE_BUFFER);
    call.system = system;
    call.code = flag;
    call.buffer = host->particles().buffer(system, flag);
    call.rejected = !call.buffer;
    void *buffer = call.buffer;
    host->calls().add(std::move(call));
    return buffer;
}

// The store reports the buffer's flag through `flag`. For an unknown buffer it stays 0, so no
// bytes are copied and the record shows only the refusal.
[[gnu::noinline]] void setParticleRecorded(StandinHost *host, void *buffer, int index, const void *data) {
    auto guard = host->lock();
    HostCall call = particleCall(CallKind::ParticleSet, PLIX_PARTICLE_SET);
    call.buffer = buffer;
    call.index = index;
    int flag = 0;
    call.rejected = !host->particles().set(buffer, index, data, flag);
    call.code = flag;
    // Recording is tested again here, under the lock.
    if (data && host->calls().recording()) {
        // The same bytes the store took, for the record.
        if (flag == PLIX_BUFFER_POSITION) {
            std::memcpy(call.floats.data(), data, 12);
            call.dataSize = 12;
        } else if (flag == PLIX_BUFFER_AGE) {
            std::memcpy(call.floats.data(), data, 4);
            call.dataSize = 4;
        } else if (flag == PLIX_BUFFER_ENABLE) {
            std::memcpy(&call.byte, data, 1);
            call.dataSize = 1;
        }
    }
    host->calls().add(std::move(call));
}

// Catches whatever quickSet turned down: the first set of a system, an unknown buffer or a bad
// index. Without recording it takes no lock; store.set then keeps the quick sets for that system,
// so its next sets take the quick path.
[[gnu::noinline]] void setParticleSlow(StandinHost *host, void *buffer, int index, const void *data) {
    if (!host) return;
    if (host->calls().recording()) return setParticleRecorded(host, buffer, index, data);
    int flag = 0;
    host->calls().tally(CallKind::ParticleSet, !host->particles().set(buffer, index, data, flag));
}

// Three calls for every spark: without recording, no lock and nothing built
// for the record, and the system set last served without a search
// (setParticleSlow does the rest).
void setParticle(void *buffer, int index, const void *data) noexcept {
    // Recording is tested before quickSet, so a recorded set is never stored twice; quickSet
    // stores nothing when it answers false, so the slow path stores each value once.
    StandinHost *host = StandinHost::active();
    if (host == nullptr || host->calls().recording() || !host->particles().quickSet(buffer, index, data))
        return setParticleSlow(host, buffer, index, data);
    host->calls().tally(CallKind::ParticleSet, false);
}

} // namespace

// The module reaches these entries through the table the global lookup hands out for the particle
// service.
void fillParticleTable(std::array<void *, PLIX_PARTICLE_SLOTS> &table) {
    setSlot<ParticleCreateFunc>(table.data(), PLIX_PARTICLE_CREATE, createSystem);
    setSlot<ParticleInitFunc>(table.data(), PLIX_PARTICLE_INIT, initSystem);
    setSlot<ParticleCleanupFunc>(table.data(), PLIX_PARTICLE_CLEANUP, cleanupSystem);
    setSlot<ParticleAttachFunc>(table.data(), PLIX_PARTICLE_ATTACH, attachSystem);
    setSlot<ParticleBufferFunc>(table.data(), PLIX_PARTICLE_BUFFER, bufferHandle);
    setSlot<ParticleSetFunc>(table.data(), PLIX_PARTICLE_SET, setParticle);
}

} // namespace plix::standin::detail

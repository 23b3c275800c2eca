/*
 * Keeps particle systems and their buffers as records owned through unique_ptr, whose addresses
 * are the handles the module gets. Two hash maps turn a handle back into its record, and
 * buffersOfSystem_ lists each system's buffer tags. init sizes a system's value vectors and set
 * marks from the store's options, cleanup empties them, and set writes into them. quick_ holds raw
 * pointers into the vectors of the system set last, so init, cleanup, a new buffer and clear each
 * reset it first.
 */
#include "plix/standin/particle_store.h"

#include <algorithm>
#include <cstring>

#include "plix/host/service_abi.h"

namespace plix::standin {
namespace {

// Bytes of one particle's value in the buffer of `flag`.
int valueSize(int flag) {
    // 0 also means "not a buffer flag", which buffer uses to refuse combined flags: 0x21 gives 0.
    switch (flag) {
    case PLIX_BUFFER_POSITION: return 12;
    case PLIX_BUFFER_AGE: return 4;
    case PLIX_BUFFER_ENABLE: return 1;
    default: return 0;
    }
}

} // namespace

// Only addresses this store created and has not cleared are found; any other address gives null
// without being dereferenced.
ParticleSystemState *ParticleStore::lookup(const void *system) const {
    const auto found = systemByHandle_.find(system);
    return found == systemByHandle_.end() ? nullptr : found->second;
}

// The record's address stays fixed while systems_ grows, because the vector holds only the owning
// pointer.
void *ParticleStore::createSystem(int bufferFlags, int type) {
    auto state = std::make_unique<ParticleSystemState>();
    state->bufferFlags = bufferFlags;
    state->type = type;
    ParticleSystemState *handle = state.get();
    systems_.push_back(std::move(state));
    systemByHandle_[handle] = handle;
    return handle;
}

// If the age or enable vector is shorter than the count, quick_.count stays 0, so every quickSet
// refuses and set handles the call. Positions stay null when they are not kept (size 0 below a
// count above 0). A buffer the system never handed out keeps the no-handle address, so quickSet
// never matches it.
void ParticleStore::keepQuickSets(ParticleSystemState &state) {
    quick_ = {};
    quick_.system = &state;
    quick_.count = static_cast<std::size_t>(std::max(state.count, 0));
    if (state.ages.size() < quick_.count || state.enabled.size() < quick_.count) {
        quick_.count = 0;
        return;
    }
    quick_.positions = state.positions.size() >= quick_.count ? state.positions.data() : nullptr;
    quick_.ages = state.ages.data();
    quick_.enabled = state.enabled.data();
    const auto found = buffersOfSystem_.find(&state);
    if (found == buffersOfSystem_.end()) return;
    for (BufferTag *tag : found->second) {
        if (tag->flag == PLIX_BUFFER_POSITION) quick_.position = tag;
        if (tag->flag == PLIX_BUFFER_AGE) quick_.age = tag;
        if (tag->flag == PLIX_BUFFER_ENABLE) quick_.enable = tag;
    }
}

// quick_ is reset before the vectors are resized, since it points into them. Example: with count 3
// and positions not kept, positions stays empty while ages and enabled hold 3 each. When buffers
// are reused, added entries come zeroed by resize and existing ones keep their old values.
bool ParticleStore::init(void *system, int count) {
    ParticleSystemState *state = lookup(system);
    if (!state || count < 0) return false;
    quick_ = {};
    const auto n = static_cast<std::size_t>(count);
    state->count = count;
    ++state->initCalls;
    const std::size_t positions = keepPositions_ ? n : 0;
    if (reuseBuffers_) {
        state->positions.resize(positions);
        state->ages.resize(n);
        state->enabled.resize(n);
    } else {
        state->positions.assign(positions, {0.0f, 0.0f, 0.0f});
        state->ages.assign(n, 0.0f);
        state->enabled.assign(n, 0);
    }
    // Marks are always reassigned to zero, even when buffers are reused, so they show only the
    // sets made since this init.
    const std::size_t marks = markSets_ ? n : 0;
    state->positionSet.assign(marks, 0);
    state->ageSet.assign(marks, 0);
    state->enableSet.assign(marks, 0);
    return true;
}

// With count at 0, set refuses every index until the next init.
bool ParticleStore::cleanup(void *system) {
    ParticleSystemState *state = lookup(system);
    if (!state) return false;
    quick_ = {};
    state->count = 0;
    ++state->cleanupCalls;
    if (reuseBuffers_) return true; // the next init resizes them; sets beyond count are refused meanwhile
    state->positions.clear();
    state->ages.clear();
    state->enabled.clear();
    state->positionSet.clear();
    state->ageSet.clear();
    state->enableSet.clear();
    return true;
}

bool ParticleStore::attach(void *system, void *item) {
    ParticleSystemState *state = lookup(system);
    if (!state) return false;
    state->attachedItem = item;
    return true;
}

// The flag must be one of the three and among those given at creation: with 0x21, 0x20 is handed
// out and 0x1000 gives null. Asking twice for the same flag returns the same tag, whose address is
// the handle.
void *ParticleStore::buffer(void *system, int flag) {
    ParticleSystemState *state = lookup(system);
    if (!state || valueSize(flag) == 0 || (state->bufferFlags & flag) != flag) return nullptr;
    std::vector<BufferTag *> &tags = buffersOfSystem_[state];
    for (BufferTag *tag : tags)
        if (tag->flag == flag) return tag;
    quick_ = {}; // the system set last may gain a buffer
    buffers_.push_back(std::make_unique<BufferTag>(BufferTag{state, flag}));
    BufferTag *handle = buffers_.back().get();
    bufferByHandle_[handle] = handle;
    tags.push_back(handle);
    return handle;
}

// A found buffer overwrites the oldest of the three recent entries, so set's loop finds it next
// time without a hash; an unknown buffer is not remembered.
ParticleStore::BufferTag *ParticleStore::knownBuffer(const void *buffer) {
    const auto found = bufferByHandle_.find(buffer);
    if (found == bufferByHandle_.end()) return nullptr;
    recent_[nextRecent_] = {buffer, found->second};
    nextRecent_ = (nextRecent_ + 1) % recent_.size();
    return found->second;
}

const ParticleSystemState *ParticleStore::find(const void *system) const { return lookup(system); }

// Later systems overwrite earlier matches, so the newest one whose last attach named the item
// wins.
const ParticleSystemState *ParticleStore::attachedTo(const void *item) const {
    const ParticleSystemState *latest = nullptr;
    for (const auto &state : systems_)
        if (state->attachedItem == item) latest = state.get();
    return latest;
}

std::vector<const ParticleSystemState *> ParticleStore::systems() const {
    std::vector<const ParticleSystemState *> list;
    for (const auto &state : systems_) list.push_back(state.get());
    return list;
}

// quick_ and recent_ are reset first because they point into records that are about to be freed.
void ParticleStore::clear() {
    quick_ = {};
    bufferByHandle_.clear();
    recent_ = {};
    buffersOfSystem_.clear();
    systemByHandle_.clear();
    buffers_.clear();
    systems_.clear();
}

} // namespace plix::standin

// The particle systems that "Particle Services" hands out, with the data
// that set-particle stores in their position, age and enable buffers.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "plix/host/service_abi.h"

namespace plix::standin {

// One system. Its handle is the address of this record.
struct ParticleSystemState {
    int bufferFlags = 0;   // flags given at creation
    int type = 0;          // type given at creation
    void *attachedItem = nullptr; // last item attached to (null: never attached)
    int count = 0;         // particles since the last init; 0 after clean-up
    int initCalls = 0;
    int cleanupCalls = 0;
    // One entry per particle, sized by init (zero-filled), emptied by clean-up
    // (unless the store reuses buffers: see ParticleStore::reuseBuffers).
    std::vector<std::array<float, 3>> positions; // buffer flag 0x1; empty unless the store keeps positions
    std::vector<float> ages;                      // buffer flag 0x20
    std::vector<std::uint8_t> enabled;            // buffer flag 0x1000
    // Whether each particle has been set in each buffer since init; kept
    // only while the store marks sets (ParticleStore::markSets).
    std::vector<std::uint8_t> positionSet, ageSet, enableSet;
};

class ParticleStore {
public:
    // ---- what the service entries do ------------------------------------
    void *createSystem(int bufferFlags, int type);
    // Each returns false (and changes nothing) when the input is refused.
    bool init(void *system, int count);
    bool cleanup(void *system);
    bool attach(void *system, void *item);
    // The buffer of `flag` (0x1, 0x20 or 0x1000) if the system was created
    // with that flag; null otherwise.
    void *buffer(void *system, int flag);
    // Copies the particle's value (12, 4 or 1 bytes, by the buffer's kind)
    // from `data`. Refused for an unknown buffer, a null address or an index
    // outside 0 .. count-1. `flag` receives the buffer's flag when known.
    // Three calls for every spark of a frame, so written here to be inlined.
    bool set(void *buffer, int index, const void *data, int &flag) {
        const BufferTag *tag = nullptr;
        for (const RecentBuffer &recent : recent_)
            if (recent.handle == buffer) tag = recent.tag;
        if (tag == nullptr && (tag = knownBuffer(buffer)) == nullptr) return false;
        flag = tag->flag;
        ParticleSystemState &state = *tag->system;
        if (!data || index < 0 || index >= state.count) return false;
        const auto i = static_cast<std::size_t>(index);
        switch (tag->flag) {
        case PLIX_BUFFER_POSITION:
            if (i < state.positions.size()) std::memcpy(state.positions[i].data(), data, 12); // only when kept
            if (i < state.positionSet.size()) state.positionSet[i] = 1; // marks only when sized by init
            break;
        case PLIX_BUFFER_AGE:
            std::memcpy(&state.ages[i], data, 4);
            if (i < state.ageSet.size()) state.ageSet[i] = 1;
            break;
        default:
            std::memcpy(&state.enabled[i], data, 1);
            if (i < state.enableSet.size()) state.enableSet[i] = 1;
            break;
        }
        if (!markSets_ && quick_.system != &state) keepQuickSets(state);
        return true;
    }
    // What set does, for the buffers of the system set last while sets are
    // not marked; false (and nothing stored) for anything else, which set
    // then decides. The module publishes one system's particles in a row:
    // these sets go straight to memory, without a search or a switch.
    bool quickSet(const void *buffer, int index, const void *data) {
        const auto i = static_cast<std::size_t>(static_cast<unsigned>(index)); // a negative index is past any count
        if (data == nullptr || i >= quick_.count) return false;
        if (buffer == quick_.age) {
            std::memcpy(quick_.ages + i, data, 4);
        } else if (buffer == quick_.enable) {
            std::memcpy(quick_.enabled + i, data, 1);
        } else if (buffer == quick_.position) {
            if (quick_.positions != nullptr) std::memcpy(quick_.positions + i, data, 12);
        } else {
            return false;
        }
        return true;
    }

    // Whether init sizes and set fills the systems' set marks (on at first):
    // three bytes a particle that only tests read.
    void markSets(bool on) {
        markSets_ = on;
        quick_ = {};
    }
    // Whether init sizes and set fills the position buffers (on at first): a
    // position set is checked as ever but its value is dropped when off, for
    // a caller that reads the positions evaluate hands out instead.
    void keepPositions(bool on) {
        keepPositions_ = on;
        quick_ = {};
    }
    // Off at first. When on, clean-up keeps the buffers and init only resizes
    // them, without zeroing what a particle held before: for a caller whose
    // module sets every particle after each init (a frame's publish does), so
    // a frame does not clear memory that is rewritten anyway. A particle's
    // values are those of its last set either way.
    void reuseBuffers(bool on) { reuseBuffers_ = on; }

    // ---- what a test or the sandbox reads --------------------------------
    const ParticleSystemState *find(const void *system) const;
    // The newest system whose last attach named `item`, or null.
    const ParticleSystemState *attachedTo(const void *item) const;
    std::size_t systemCount() const { return systems_.size(); }
    // The system created last, or null.
    const ParticleSystemState *latest() const { return systems_.empty() ? nullptr : systems_.back().get(); }
    // Systems in order of creation.
    std::vector<const ParticleSystemState *> systems() const;
    // Forgets every system (handles handed out earlier become unknown).
    void clear();

private:
    struct BufferTag {
        ParticleSystemState *system;
        int flag;
    };
    ParticleSystemState *lookup(const void *system) const;
    std::vector<std::unique_ptr<ParticleSystemState>> systems_;
    std::vector<std::unique_ptr<BufferTag>> buffers_;
    std::unordered_map<const void *, ParticleSystemState *> systemByHandle_;
    std::unordered_map<const void *, BufferTag *> bufferByHandle_;
    // The buffers of the last sets: the module sets a particle's position,
    // age and enable in a row, so the three buffers of one system are found
    // here without a look-up.
    struct RecentBuffer {
        const void *handle = reinterpret_cast<const void *>(~std::uintptr_t{0}); // no handle's
        BufferTag *tag = nullptr;
    };
    std::array<RecentBuffer, 3> recent_{};
    std::size_t nextRecent_ = 0;
    bool markSets_ = true;
    bool keepPositions_ = true;
    bool reuseBuffers_ = false;
    BufferTag *knownBuffer(const void *buffer);
    // The buffers and memory of the system set last (see quickSet), forgotten
    // whenever a system's buffers may move or its count change.
    struct QuickSets {
        const ParticleSystemState *system = nullptr;
        const void *position = reinterpret_cast<const void *>(~std::uintptr_t{0}); // no handle's
        const void *age = position;
        const void *enable = position;
        std::array<float, 3> *positions = nullptr; // null while positions are not kept
        float *ages = nullptr;
        std::uint8_t *enabled = nullptr;
        std::size_t count = 0;
    };
    QuickSets quick_{};
    void keepQuickSets(ParticleSystemState &state);
    // Each system's buffers (at most one per flag), so that handing out a
    // buffer takes the same time however many systems there are.
    std::unordered_map<const ParticleSystemState *, std::vector<BufferTag *>> buffersOfSystem_;
};

} // namespace plix::standin

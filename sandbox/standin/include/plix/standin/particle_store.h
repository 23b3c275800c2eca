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
    // One entry per particle, sized by init (zero-filled), emptied by clean-up.
    std::vector<std::array<float, 3>> positions; // buffer flag 0x1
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
            std::memcpy(state.positions[i].data(), data, 12);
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
        return true;
    }

    // Whether init sizes and set fills the systems' set marks (on at first):
    // three bytes a particle that only tests read.
    void markSets(bool on) { markSets_ = on; }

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
    BufferTag *knownBuffer(const void *buffer);
    // Each system's buffers (at most one per flag), so that handing out a
    // buffer takes the same time however many systems there are.
    std::unordered_map<const ParticleSystemState *, std::vector<BufferTag *>> buffersOfSystem_;
};

} // namespace plix::standin

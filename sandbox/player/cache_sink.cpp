/*
 * Adapts the particle cache to the frame-sink interface. Each played frame goes straight to the
 * cache, and finishing the cache yields the one summary name that was fixed when the sink was
 * made.
 */
#include "player/cache_sink.h"

#include "text/words.h"

namespace plix::sandbox {

using text::plural;

// A PLY cache is summarised by a file count of frames times effects: 10 frames of 3 effects count
// 30. A CSV cache is summarised by its file's name alone.
CacheSink::CacheSink(cache::CacheSettings settings, long long frameCount)
    : written_(settings.format == cache::CacheFormat::csv
                   ? settings.csvFile.filename().string()
                   : "cache/ (" +
                         plural(frameCount * static_cast<long long>(settings.effects.size()), "PLY file") + ")"),
      cache_(cache::makeParticleCache(std::move(settings))) {}

void CacheSink::addFrame(const SinkFrame &frame) { cache_->addFrame(frame.frame, frame.time, frame.sparks, frame.velocities); }

std::vector<std::string> CacheSink::finish() {
    cache_->finish();
    return {written_};
}

} // namespace plix::sandbox

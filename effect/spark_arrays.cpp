#include "effect/spark_arrays.h"

#include <cstdlib>

namespace plix {

bool allocateSparkArrays(int32_t count, SparkArrays &arrays) noexcept {
    arrays = SparkArrays{};
    if (count <= 0) return true;
    const std::size_t n = static_cast<std::size_t>(count);
    if (n > SIZE_MAX / sparkBytesPerPoint) return false;
    // calloc checks count x size itself; every array starts 8-byte aligned
    // (24 n and 48 n bytes in), the lifetimes 4-byte aligned (56 n).
    auto *block = static_cast<unsigned char *>(std::calloc(n, sparkBytesPerPoint));
    if (!block) return false;
    arrays.pos = reinterpret_cast<SparkTriple *>(block);
    arrays.velocity = reinterpret_cast<SparkTriple *>(block + n * sizeof(SparkTriple));
    arrays.age = reinterpret_cast<double *>(block + 2 * n * sizeof(SparkTriple));
    arrays.lifetime = reinterpret_cast<int32_t *>(block + n * (2 * sizeof(SparkTriple) + sizeof(double)));
    return true;
}

void releaseSparkArrays(SparkArrays &arrays) noexcept {
    std::free(arrays.pos); // the start of the block
    arrays = SparkArrays{};
}

} // namespace plix

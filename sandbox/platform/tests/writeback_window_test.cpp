// Files handed to the writeback window stay whole and readable, however many
// pass through it and whether or not they can be opened at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plix/platform/writeback_window.h"

namespace plix::platform {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WritebackWindow, LeavesEveryFileWholeBeyondItsWindowAndIgnoresFilesItCannotOpen) {
    const fs::path folder = fs::temp_directory_path() / ("plix-writeback-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(folder);
    std::vector<std::string> contents;
    {
        WritebackWindow window(2);
        for (int i = 0; i < 7; ++i) {
            contents.push_back(std::string(100000 + i, static_cast<char>('a' + i)));
            std::ofstream(folder / std::to_string(i), std::ios::binary) << contents.back();
            window.written(folder / std::to_string(i));
        }
        window.written(folder / "not-there");
        window.written(folder); // a folder
        fs::remove(folder / "3"); // gone while still on its way
    }
    for (int i = 0; i < 7; ++i) {
        if (i == 3) continue;
        EXPECT_EQ(contentOf(folder / std::to_string(i)), contents[static_cast<std::size_t>(i)]) << "file " << i;
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace plix::platform

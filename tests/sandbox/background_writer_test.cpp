// The cache's writer thread: files handed over come out whole, in place and
// with their content, whether the writer is flushed or simply destroyed (a
// stopped run); a file that cannot be written fails the run at the next
// write or flush, naming the file, and the files before it stay in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "cache/background_writer.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using plix::cache::BackgroundWriter;
using plix::testing::readWholeFile;
using plix::testing::TempFolder;

TEST(BackgroundWriter, EveryFileHandedOverIsInPlaceWithItsContent) {
    for (const bool flushed : {true, false}) {
        TempFolder folder;
        {
            BackgroundWriter writer;
            std::string buffer;
            for (int i = 0; i < 5; ++i) {
                buffer.assign(static_cast<std::size_t>(100000 * (i + 1)), static_cast<char>('a' + i));
                writer.write(folder / ("f" + std::to_string(i)), buffer, {});
                EXPECT_LE(buffer.size(), 500000u) << "an earlier file's buffer comes back to be overwritten";
            }
            if (flushed) writer.flush();
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(readWholeFile(folder / ("f" + std::to_string(i))),
                      std::string(static_cast<std::size_t>(100000 * (i + 1)), static_cast<char>('a' + i)))
                << (flushed ? "flushed" : "destroyed") << " file " << i;
    }
}

TEST(BackgroundWriter, AFileThatCannotBeWrittenFailsTheNextWriteOrFlush) {
    for (const bool atFlush : {true, false}) {
        TempFolder folder;
        BackgroundWriter writer;
        std::string buffer = "first";
        writer.write(folder / "first", buffer, {});
        buffer = "lost";
        const fs::path unwritable = folder / "no such folder" / "frame";
        writer.write(unwritable, buffer, {});
        try {
            if (atFlush) {
                writer.flush();
            } else {
                for (int i = 0; i < 3; ++i) { // the failure comes back by the second write at the latest
                    buffer = "later";
                    writer.write(folder / ("later" + std::to_string(i)), buffer, {});
                    writer.flush();
                }
            }
            ADD_FAILURE() << "no failure reported";
        } catch (const std::runtime_error &error) {
            EXPECT_NE(std::string(error.what()).find("no such folder"), std::string::npos) << error.what();
        }
        EXPECT_EQ(readWholeFile(folder / "first"), "first");
        EXPECT_FALSE(fs::exists(unwritable));
    }
}

} // namespace

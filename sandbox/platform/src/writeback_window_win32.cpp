#include "plix/platform/writeback_window.h"

namespace plix::platform {

// Windows writes files back on its own terms: nothing to steer here.
struct WritebackWindow::Files {};

WritebackWindow::WritebackWindow(std::size_t) : files_(std::make_unique<Files>()) {}
WritebackWindow::~WritebackWindow() = default;
void WritebackWindow::written(const std::filesystem::path &) noexcept {}

} // namespace plix::platform

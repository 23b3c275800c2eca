// Colour of a spark by its normalised age: white-hot at birth, through
// yellow and orange, to a dark ember red at the end of its life.
#pragma once

#include <array>

namespace plix::preview {

using Rgb = std::array<int, 3>;

// Ages outside 0 .. 1 (other frame rates, parked sparks) are clamped.
Rgb ageColour(double normalisedAge);

// The colours that tell effects apart (the count chart's lines, the contact
// sheet's counts), in scene order, round again after the last.
inline constexpr std::array<Rgb, 6> effectColours = {
    Rgb{255, 200, 60}, Rgb{120, 200, 255}, Rgb{255, 120, 30}, Rgb{255, 255, 230}, Rgb{200, 60, 40}, Rgb{150, 230, 150}};

} // namespace plix::preview

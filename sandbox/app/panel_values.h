// Panel values as text: how plix-sandbox shows them and reads them from the
// command line, by the control's data type ("float", "integer", "float3").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plix/standin/panel_toolkit.h"

namespace plix::sandbox {

// Four-character identifier as text ('vmin') and back.
using standin::panelIdText;
using standin::panelIdFromText;

// "2.5", "60", "1 (on)" for an "iBoolean" control, "-100, -100, 0", "(none)".
// The recycle switch ('recy') says what the effect does: only 1 recycles, so
// 2 shows as "2 (off: ...)", though a host's check box would show it ticked.
std::string showValue(const standin::PanelValue &value, const std::string &controlType, unsigned int id = 0);

// Reads a value for a control of the given types: a number for "float", a
// whole number for "integer" ("on"/"off"/"yes"/"no"/"true"/"false" too for an
// "iBoolean" control), three numbers separated by commas for "float3".
// Nothing when the text does not fit; `expected` then says what would.
std::optional<standin::PanelValue> readValue(std::string_view text, const std::string &dataType,
                                             const std::string &controlType, std::string &expected);

// Enters one `--set` edit, "ID=VALUE" (the control's identifier such as
// vmin, or its label), through the panel's set callback, as a user would.
// Returns what was set, "vmin (v0 min) to 2.5". Throws CommandLineError for an
// edit of the wrong form or an unknown control, SandboxError when the panel
// takes no value.
std::string enterPanelEdit(standin::PanelToolkit &toolkit, void *panel, const std::string &edit);

} // namespace plix::sandbox

/*
 * Turns panel values into text and back, and enters command-line edits into an effect's panel.
 * enterPanelEdit splits "ID=VALUE" and finds the control among those the toolkit lists. It passes
 * the text to readValue with the control's data and control types, sends the parsed value through
 * the toolkit's enterValue, and reports it back with showValue. The helpers in the anonymous
 * namespace parse strictly: the trimmed text must be read whole, so a stray character makes the
 * edit fail instead of being cut off.
 */
#include "app/panel_values.h"
#include "text/number_text.h"
#include "text/words.h"
#include "player/sandbox_error.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace plix::sandbox {
namespace {

// Every double shown, each Vec3 component included, goes through text::shortestText.
std::string number(double value) { return text::shortestText(value); }

// Strips only spaces and tabs from both ends, so "  2.5\t" becomes "2.5". A newline or other
// whitespace stays and makes the parse fail.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<double> readDouble(std::string_view text) {
    text = trim(text);
    // from_chars does not accept a leading '+', so one is dropped here to allow "+2.5". A second
    // sign, as in "++2", still fails.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    // The text must be non-empty, parse without error and be read to its end, so "2.5x" stops at
    // 'x' and is refused. An overflowing "1e999" reports result_out_of_range and is refused. "inf"
    // and "nan" parse but fail the isfinite test.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> readInt(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    // Base 10 only. "2147483648" overflows an int and is refused, and "2.5" stops at the '.' and
    // is refused too.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Exact lowercase words only: "On" or "TRUE" is refused. An on word gives 1 and an off word gives
// 0.
std::optional<int> readSwitch(std::string_view text) {
    text = trim(text);
    for (const char *on : {"on", "yes", "true"})
        if (text == on) return 1;
    for (const char *off : {"off", "no", "false"})
        if (text == off) return 0;
    return std::nullopt;
}

} // namespace


// Picks by the alternative the variant holds; any value that is not a double, an int or a Vec3
// shows "(none)".
std::string showValue(const standin::PanelValue &value, const std::string &controlType, unsigned int id) {
    if (const auto *d = std::get_if<double>(&value)) return number(*d);
    if (const auto *i = std::get_if<int>(&value)) {
        // The recycle check runs before the iBoolean one, so a 2 on 'recy' gets this explanation
        // instead of "(on)". A 0 or 1 falls through to the usual display.
        if (panelIdFromText("recy") == id && *i != 0 && *i != 1)
            return std::to_string(*i) + " (off: the effect recycles only at 1)";
        // Any nonzero value reads as on, so -1 shows "-1 (on)".
        if (controlType == "iBoolean") return std::to_string(*i) + (*i != 0 ? " (on)" : " (off)");
        return std::to_string(*i);
    }
    if (const auto *v = std::get_if<geometry::Vec3>(&value)) return number(v->x) + ", " + number(v->y) + ", " + number(v->z);
    return "(none)";
}

// Every branch sets `expected` before it tries to parse, so a caller can always report it when
// nothing comes back. An unknown data type never yields a value.
std::optional<standin::PanelValue> readValue(std::string_view text, const std::string &dataType,
                                             const std::string &controlType, std::string &expected) {
    if (dataType == "float") {
        expected = "a finite number";
        if (const auto d = readDouble(text)) return standin::PanelValue(*d);
    } else if (dataType == "integer") {
        expected = controlType == "iBoolean" ? "on, off or a whole number from -2147483648 to 2147483647"
                                              : "a whole number from -2147483648 to 2147483647";
        // The number is tried first, so on an iBoolean control "1" is read as the integer 1; the
        // words are tried only when the text is not a whole number.
        if (const auto i = readInt(text)) return standin::PanelValue(*i);
        if (controlType == "iBoolean")
            if (const auto s = readSwitch(text)) return standin::PanelValue(*s);
    } else if (dataType == "float3") {
        expected = "three finite numbers separated by commas, such as -100,-100,0";
        // Splits at every comma and parses each piece strictly, and one bad piece ends the parse.
        // "-100, -100,0" gives the pieces "-100", " -100" and "0", which trim to three numbers. An
        // empty piece, from "1,,2" or a trailing comma, fails in readDouble.
        std::vector<double> parts;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = text.find(',', start);
            const auto part = readDouble(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
            if (!part) return std::nullopt;
            parts.push_back(*part);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        // Two or four well-formed numbers parse piece by piece but yield nothing here.
        if (parts.size() == 3) return standin::PanelValue(geometry::Vec3{parts[0], parts[1], parts[2]});
    } else {
        expected = "nothing: its data type '" + dataType + "' takes no value here";
    }
    return std::nullopt;
}

namespace {

// The control named by its identifier ('vmin') or, ignoring case, its label.
const standin::PanelControl *findControl(const std::vector<standin::PanelControl> &controls, std::string_view name) {
    // Identifiers are checked in a separate pass before labels, so an exact, case-sensitive
    // identifier match beats a label that matches without regard to case. In each pass the first
    // control in list order wins.
    for (const standin::PanelControl &control : controls)
        if (panelIdText(control.id) == name) return &control;
    for (const standin::PanelControl &control : controls)
        if (text::lowered(control.label) == text::lowered(name)) return &control;
    return nullptr;
}

// The identifiers in panel order, joined by ", ", for the unknown-control message. The list is
// empty for a panel with no controls.
std::string controlNames(const std::vector<standin::PanelControl> &controls) {
    std::string names;
    for (const standin::PanelControl &control : controls) names += (names.empty() ? "" : ", ") + panelIdText(control.id);
    return names;
}

} // namespace

std::string enterPanelEdit(standin::PanelToolkit &toolkit, void *panel, const std::string &edit) {
    // Splits at the first '=', so "a=b=c" gives the name "a" and the value "b=c". The name is not
    // trimmed, so "vmin =2" looks for "vmin ".
    const std::size_t equals = edit.find('=');
    if (equals == std::string::npos)
        throw CommandLineError("--set takes ID=VALUE, such as vmin=2.5; got '" + edit + "'");
    const std::string name = edit.substr(0, equals);
    const std::string text = edit.substr(equals + 1);
    // A local copy that must outlive every use of `control`, which points into it.
    const std::vector<standin::PanelControl> controls = toolkit.listControls(panel);
    const standin::PanelControl *control = findControl(controls, name);
    if (control == nullptr)
        throw CommandLineError("the panel has no control '" + name + "' (its controls: " + controlNames(controls) + ")");
    std::string expected;
    const auto value = readValue(text, control->dataType, control->controlType, expected);
    if (!value)
        throw CommandLineError("'" + panelIdText(control->id) + "' (" + control->label + ") takes " + expected +
                               "; got '" + text + "'");
    // A refusal by the panel raises SandboxError, not CommandLineError, so runPlay reports it with
    // exit code 1 instead of 2.
    if (!toolkit.enterValue(panel, control->id, *value))
        throw SandboxError("the panel took no value for '" + panelIdText(control->id) + "'");
    return panelIdText(control->id) + " (" + control->label + ") to " +
           showValue(*value, control->controlType, control->id);
}

} // namespace plix::sandbox

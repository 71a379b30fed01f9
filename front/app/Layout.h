// The window's geometry in twips: the controls as created, and the layout pass run on every resize.
#pragma once

#include <optional>
#include <vector>

namespace layout {

// The window's outer size at creation, and the least it is allowed.
inline constexpr double MinimumWidth = 10200;
inline constexpr double MinimumHeight = 6375;
// The frame the rules were made for; outer size = client area + this frame, whatever the
// window manager really draws.
inline constexpr double FrameLeft = 60;
inline constexpr double FrameRight = 60;
inline constexpr double FrameTop = 450;
inline constexpr double FrameBottom = 60;

enum class WindowState { Normal, Minimized, Maximized };

// In the order in which the window creates them.
enum class Control {
    Command2,
    Text4,
    Text2,
    Text1,
    Command1,
    Label5,
    lblOutput,
    Label4,
    Label3,
    Label2,
    Label1
};
inline constexpr int ControlCount = 11;

enum class Property { Left, Top, Width, Height };

struct Rect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

Rect initialGeometry(Control control);

struct Assignment {
    Control control;
    Property property;
    double twips;
    bool operator==(const Assignment&) const = default;
};

// One half of a pass: either a correction of the window's size (and then no rule of this half),
// or the rules in their order.
struct Part {
    std::optional<double> correction;
    std::vector<Assignment> assignments;
    bool operator==(const Part&) const = default;
};

struct Pass {
    Part width;
    Part height;
};

// A maximized window cannot take a corrected size, so below the minimum it gets the rules for
// the size it has; correcting it would only bring the next pass back to the same place.
Part widthPart(WindowState state, double W);
Part heightPart(WindowState state, double H);

// The whole pass for a window of outer size W by H. A window applying it reads H again after a
// width correction, since the follow-up pass may have changed it.
Pass layoutPass(WindowState state, double W, double H);

void apply(Rect& rect, Property property, double twips);

} // namespace layout

// The window's geometry in twips: the controls as created, and the layout pass run on every resize.
#include "front/app/Layout.h"

namespace layout {

Rect initialGeometry(Control control)
{
    switch (control) {
    case Control::Command2: return {8520, 3840, 1215, 1575};
    case Control::Text4: return {3960, 2400, 4455, 495};
    case Control::Text2: return {1680, 2400, 1095, 495};
    case Control::Text1: return {240, 480, 9495, 1335};
    case Control::Command1: return {8520, 2160, 1215, 1215};
    case Control::Label5: return {9000, 120, 735, 255};
    case Control::lblOutput: return {240, 3840, 8175, 1575};
    case Control::Label4: return {240, 3360, 1215, 375};
    case Control::Label3: return {3120, 2520, 735, 495};
    case Control::Label2: return {240, 2520, 1335, 375};
    case Control::Label1: return {240, 120, 1215, 495};
    }
    return {};
}

Part widthPart(WindowState state, double W)
{
    if (state == WindowState::Minimized)
        return {};
    if (W < MinimumWidth && state != WindowState::Maximized)
        return {MinimumWidth, {}};
    using enum Control;
    using enum Property;
    return {std::nullopt,
        {
            {Text1, Width, W - 750},
            {lblOutput, Width, W - 2000},
            {Text4, Width, W - 5745},
            {Command1, Left, W - 1650},
            {Command2, Left, W - 1650},
            {Label5, Left, W - 1200},
        }};
}

Part heightPart(WindowState state, double H)
{
    if (state == WindowState::Minimized)
        return {};
    if (H < MinimumHeight && state != WindowState::Maximized)
        return {MinimumHeight, {}};
    using enum Control;
    using enum Property;
    const double half = H / 2;
    return {std::nullopt,
        {
            {Text1, Height, half - 1900},
            {lblOutput, Height, half - 1500},
            {Text4, Top, half - 750},
            {Text2, Top, half - 750},
            {Label2, Top, half - 600},
            {Label3, Top, half - 600},
            {Label4, Top, half + 250},
            {Command1, Top, half - 1150},
            {Command2, Height, half - 1500},
            {Command2, Top, half + 675},
            {lblOutput, Top, half + 675},
        }};
}

Pass layoutPass(WindowState state, double W, double H)
{
    return {widthPart(state, W), heightPart(state, H)};
}

void apply(Rect& rect, Property property, double twips)
{
    switch (property) {
    case Property::Left: rect.left = twips; break;
    case Property::Top: rect.top = twips; break;
    case Property::Width: rect.width = twips; break;
    case Property::Height: rect.height = twips; break;
    }
}

} // namespace layout

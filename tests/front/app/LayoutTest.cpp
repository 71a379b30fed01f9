// The layout pass as a function of the window's state and outer size.
#include "front/app/Layout.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

using namespace layout;

namespace {

using Geometry = std::array<Rect, ControlCount>;

// Gives the rectangles before any layout pass, indexed by the value of Control. This relies on
// those values running from 0 to ControlCount - 1.
Geometry initial()
{
    Geometry g;
    for (int i = 0; i < ControlCount; ++i)
        g[i] = initialGeometry(Control(i));
    return g;
}

// Plays a pass back onto the starting rectangles. Each assignment sets one property of one
// control, so whatever no rule names keeps its starting value, and an empty Part changes nothing.
Geometry applied(const Part& width, const Part& height)
{
    Geometry g = initial();
    for (const Part* part : {&width, &height})
        for (const Assignment& a : part->assignments)
            apply(g[int(a.control)], a.property, a.twips);
    return g;
}

struct WorkedValues {
    std::string name;
    double W;
    double H;
    Geometry expected;
};

// Controls that are not listed keep their starting rectangle, so comparing the whole array also
// catches a rule that moves something it should not.
Geometry with(std::initializer_list<std::pair<Control, Rect>> rects)
{
    Geometry g = initial();
    for (const auto& [control, rect] : rects)
        g[int(control)] = rect;
    return g;
}

} // namespace

TEST(Layout, GivesTheWorkedValuesAndTouchesNothingElse)
{
    using enum Control;
    // Left edges and widths follow W, tops and heights follow H / 2. Text4, for example, is W -
    // 5745 wide, 4455 and 6255 here, and its top is H / 2 - 750, 2437.5 and 3750.
    const WorkedValues cases[] = {
        {"at the minimum size", 10200, 6375,
            with({
                {Text1, {240, 480, 9450, 1287.5}},
                {lblOutput, {240, 3862.5, 8200, 1687.5}},
                {Text4, {3960, 2437.5, 4455, 495}},
                {Text2, {1680, 2437.5, 1095, 495}},
                {Command1, {8550, 2037.5, 1215, 1215}},
                {Command2, {8550, 3862.5, 1215, 1687.5}},
                {Label5, {9000, 120, 735, 255}},
                {Label2, {240, 2587.5, 1335, 375}},
                {Label3, {3120, 2587.5, 735, 495}},
                {Label4, {240, 3437.5, 1215, 375}},
            })},
        {"at 12000 by 9000", 12000, 9000,
            with({
                {Text1, {240, 480, 11250, 2600}},
                {lblOutput, {240, 5175, 10000, 3000}},
                {Text4, {3960, 3750, 6255, 495}},
                {Text2, {1680, 3750, 1095, 495}},
                {Command1, {10350, 3350, 1215, 1215}},
                {Command2, {10350, 5175, 1215, 3000}},
                {Label5, {10800, 120, 735, 255}},
                {Label2, {240, 3900, 1335, 375}},
                {Label3, {3120, 3900, 735, 495}},
                {Label4, {240, 4750, 1215, 375}},
            })},
    };
    for (const WorkedValues& c : cases) {
        SCOPED_TRACE(c.name);
        // From the minimum size upwards both states must give the same layout.
        for (WindowState state : {WindowState::Normal, WindowState::Maximized}) {
            const Pass pass = layoutPass(state, c.W, c.H);
            // The first case is exactly the minimum, so this also checks that the limit itself
            // needs no correction.
            EXPECT_FALSE(pass.width.correction);
            EXPECT_FALSE(pass.height.correction);
            const Geometry got = applied(pass.width, pass.height);
            for (int i = 0; i < ControlCount; ++i) {
                EXPECT_EQ(got[i], c.expected[i])
                    << "control " << i << ": " << got[i].left << ", " << got[i].top << ", "
                    << got[i].width << ", " << got[i].height;
            }
        }
    }
}

TEST(Layout, AnOddHeightGivesHalfTwips)
{
    // Half of 6405 is 3202.5. Less 1900 that is 1302.5, and plus 675 it is 3877.5, with no
    // rounding to whole twips.
    const Geometry got = applied({}, heightPart(WindowState::Normal, 6405));
    EXPECT_EQ(got[int(Control::Text1)].height, 1302.5);
    EXPECT_EQ(got[int(Control::lblOutput)].top, 3877.5);
}

TEST(Layout, CorrectsASizeBelowTheMinimumInsteadOfApplyingItsRules)
{
    struct Case {
        std::string name;
        double W, H;
        std::optional<double> widthCorrection, heightCorrection;
        size_t widthRules, heightRules;
    };
    // The directions are judged separately: a width that is too small yields a correction and no
    // width rules, while the height still yields its 11. The second case is only half a twip too
    // low, so there is no tolerance. A new rule in either part changes the counts 6 and 11.
    const Case cases[] = {
        {"one pixel too narrow", 10185, 6375, 10200, std::nullopt, 0, 11},
        {"too low", 10200, 6374.5, std::nullopt, 6375, 6, 0},
        {"too narrow and too low", 3000, 2000, 10200, 6375, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pass pass = layoutPass(WindowState::Normal, c.W, c.H);
        EXPECT_EQ(pass.width.correction, c.widthCorrection);
        EXPECT_EQ(pass.height.correction, c.heightCorrection);
        EXPECT_EQ(pass.width.assignments.size(), c.widthRules);
        EXPECT_EQ(pass.height.assignments.size(), c.heightRules);
    }
}

TEST(Layout, AMinimizedWindowIsLeftAlone)
{
    // In the normal state this size would be corrected in both directions. Minimized, it gives
    // neither corrections nor assignments.
    const Pass pass = layoutPass(WindowState::Minimized, 3000, 2000);
    EXPECT_EQ(pass.width, Part{});
    EXPECT_EQ(pass.height, Part{});
}

// A maximized window on a screen smaller than the minimum cannot take the corrected size;
// asking for it again on every pass would never end.
TEST(Layout, AMaximizedWindowBelowTheMinimumGetsTheRulesForItsSize)
{
    // Both values are below the minimum of 10200 by 6375. The rules still apply: 9600 - 750 is
    // 8850, and 6000 / 2 - 1900 is 1100.
    const Pass pass = layoutPass(WindowState::Maximized, 9600, 6000);
    EXPECT_FALSE(pass.width.correction);
    EXPECT_FALSE(pass.height.correction);
    const Geometry got = applied(pass.width, pass.height);
    EXPECT_EQ(got[int(Control::Text1)].width, 8850);
    EXPECT_EQ(got[int(Control::Text1)].height, 1100);
}

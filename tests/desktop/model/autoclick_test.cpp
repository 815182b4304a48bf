/*
 * Checks the parser that turns a semicolon-separated click script into timed steps: clicks on
 * object paths, scene loads, key presses and taps at window pixels. Good scripts are compared step
 * by step; bad ones must return false with an error that points at the problem.
 */
#include "desktop/model/autoclick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zv::desktop::AutoClickStep;
using zv::desktop::ParseAutoClick;
using Kind = AutoClickStep::Kind;

TEST(AutoClick, StepsWithAndWithoutTimes) {
  struct Case {
    const char* spec;
    std::vector<AutoClickStep> steps;
  };
  const Case cases[] = {
      {"", {}},
      {" ; ;", {}},
      {"Canvas/Menu/Play", {{Kind::Click, "Canvas/Menu/Play", 1.0}}},
      {"A;B;C", {{Kind::Click, "A", 1.0}, {Kind::Click, "B", 2.0}, {Kind::Click, "C", 3.0}}},
      {"A@2.5;B;C@10", {{Kind::Click, "A", 2.5}, {Kind::Click, "B", 3.5}, {Kind::Click, "C", 10.0}}},
      {" Canvas/Level Select/Level 2 @ 4 ", {{Kind::Click, "Canvas/Level Select/Level 2", 4.0}}},
      {"scene:GamePlay@0;Canvas/GamePlay UI/Pause Button@3",
       {{Kind::LoadScene, "GamePlay", 0.0}, {Kind::Click, "Canvas/GamePlay UI/Pause Button", 3.0}}},
      {"A@1;B@1", {{Kind::Click, "A", 1.0}, {Kind::Click, "B", 1.0}}},
      {"key:Escape@2;tap:1190, 65.5", {{Kind::Key, "Escape", 2.0}, {Kind::Tap, "1190, 65.5", 3.0, 1190, 65.5f}}},
  };
  for (const Case& c : cases) {
    std::vector<AutoClickStep> got;
    std::string error;
    ASSERT_TRUE(ParseAutoClick(c.spec, got, error)) << c.spec << ": " << error;
    // The sizes must match before the loop, which indexes the expected steps by the parsed count.
    ASSERT_EQ(got.size(), c.steps.size()) << c.spec;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.steps[i].kind) << c.spec << " #" << i;
      EXPECT_EQ(got[i].target, c.steps[i].target) << c.spec << " #" << i;
      EXPECT_DOUBLE_EQ(got[i].at, c.steps[i].at) << c.spec << " #" << i;
      EXPECT_FLOAT_EQ(got[i].x, c.steps[i].x) << c.spec << " #" << i;
      EXPECT_FLOAT_EQ(got[i].y, c.steps[i].y) << c.spec << " #" << i;
    }
  }
}

TEST(AutoClick, BadStepsAreNamed) {
  struct Case {
    const char* spec;
    const char* mentions;
  };
  // Times may repeat but not decrease, so B@2 after A@5 fails. The whole text after the @ has to
  // be a number, which rules out 1x.
  const Case cases[] = {
      {"A@soon", "'A@soon'"},
      {"A@", "not a time"},
      {"A@-1", "not a time"},
      {"A@5;B@2", "back in time"},
      {"@3", "names no object path"},
      {"scene:@3", "names no scene"},
      {"A@1x", "not a time"},
      {"key:", "names no key"},
      {"tap:10", "window pixels X,Y"},
      {"tap:10,y", "window pixels X,Y"},
      {"tap:-3,5", "window pixels X,Y"},
  };
  for (const Case& c : cases) {
    std::vector<AutoClickStep> got;
    std::string error;
    EXPECT_FALSE(ParseAutoClick(c.spec, got, error)) << c.spec;
    // Only a fragment is looked for, so the rest of the wording can change freely.
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.spec << " -> " << error;
  }
}

/*
 * Checks how autoplay script text becomes steps and errors, without running a game. Two tables
 * feed parameterised tests: good lines must each give one exact step and survive being described
 * and parsed again, and bad lines must each give one error while their neighbours still parse. The
 * plain tests after them cover what a single line cannot show: numbering across a whole script,
 * scripts with nothing to do, and the word splitter on its own.
 */
#include "app/autoplay_script.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace zv;

namespace {

// One accepted line and the whole step it must give. All fields are compared, so a row also states
// the values its command leaves alone: an empty target, 0 seconds, no autopilot and Finish.
struct GoodLine {
  const char* name;
  std::string line;
  AutoplayStepKind kind;
  std::string target;
  // The length of a wait, or the timeout of an until step.
  double seconds;
  bool autopilot;
  ads::VideoOutcome outcome;
};

// Quoting follows shell habits: quotes may open in mid-word, so Level" 1" is the one word Level 1,
// and a # inside quotes is text while a bare one starts a comment. An until step without a number
// takes the default timeout.
const GoodLine kGoodLines[] = {
    {"TapPathInQuotes", R"(tap "Main Menu/Play Button")", AutoplayStepKind::Tap, "Main Menu/Play Button", 0, false,
     ads::VideoOutcome::Finish},
    {"TapWordWithComment", "tap PLAY   # the big one", AutoplayStepKind::Tap, "PLAY", 0, false,
     ads::VideoOutcome::Finish},
    {"TapHashAndEscapesInQuotes", R"(tap "say \"#1\" \\ go")", AutoplayStepKind::Tap, R"(say "#1" \ go)", 0, false,
     ads::VideoOutcome::Finish},
    {"TapQuotesJoinWithTheWord", R"(tap Level" 1")", AutoplayStepKind::Tap, "Level 1", 0, false,
     ads::VideoOutcome::Finish},
    {"WaitFraction", "wait 1.5", AutoplayStepKind::Wait, "", 1.5, false, ads::VideoOutcome::Finish},
    {"WaitZero", "wait 0", AutoplayStepKind::Wait, "", 0, false, ads::VideoOutcome::Finish},
    {"WaitTabsAndCarriageReturn", "\twait\t2 \r", AutoplayStepKind::Wait, "", 2, false, ads::VideoOutcome::Finish},
    {"UntilSceneDefaultTimeout", "until-scene Menu", AutoplayStepKind::UntilScene, "Menu", kAutoplayDefaultTimeout,
     false, ads::VideoOutcome::Finish},
    {"UntilSceneTimeout", "until-scene GamePlay 12.5", AutoplayStepKind::UntilScene, "GamePlay", 12.5, false,
     ads::VideoOutcome::Finish},
    {"UntilVisiblePanel", R"(until-visible "Canvas/Privacy Panel" 5)", AutoplayStepKind::UntilVisible,
     "Canvas/Privacy Panel", 5, false, ads::VideoOutcome::Finish},
    {"UntilVisibleDefaultTimeout", "until-visible OK", AutoplayStepKind::UntilVisible, "OK", kAutoplayDefaultTimeout,
     false, ads::VideoOutcome::Finish},
    {"DriveAutopilot", "drive autopilot", AutoplayStepKind::Drive, "", 0, true, ads::VideoOutcome::Finish},
    {"DriveIdle", "drive idle", AutoplayStepKind::Drive, "", 0, false, ads::VideoOutcome::Finish},
    {"AdsSkip", "ads skip", AutoplayStepKind::Ads, "", 0, false, ads::VideoOutcome::Skip},
    {"AdsFail", "ads fail", AutoplayStepKind::Ads, "", 0, false, ads::VideoOutcome::Fail},
    {"AdsFinish", "ads finish", AutoplayStepKind::Ads, "", 0, false, ads::VideoOutcome::Finish},
    {"Screen", "screen", AutoplayStepKind::Screen, "", 0, false, ads::VideoOutcome::Finish},
    {"Prefs", "  prefs  #", AutoplayStepKind::Prefs, "", 0, false, ads::VideoOutcome::Finish},
    {"Quit", "quit", AutoplayStepKind::Quit, "", 0, false, ads::VideoOutcome::Finish},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace; a
// failing case then shows its script line.
void PrintTo(const GoodLine& c, std::ostream* os) { *os << c.line; }

class AutoplayScriptGoodLine : public ::testing::TestWithParam<GoodLine> {};

TEST_P(AutoplayScriptGoodLine, ParsesToItsStep) {
  const GoodLine& c = GetParam();
  const AutoplayScript s = ParseAutoplayScript(c.line);
  // The message is evaluated only on failure, so a good parse never indexes the empty error list.
  ASSERT_TRUE(s.ok()) << s.errors[0].message;
  ASSERT_EQ(s.steps.size(), 1u);
  const AutoplayStep& st = s.steps[0];
  EXPECT_EQ(st.kind, c.kind);
  EXPECT_EQ(st.line, 1);
  EXPECT_EQ(st.target, c.target);
  EXPECT_DOUBLE_EQ(st.seconds, c.seconds);
  EXPECT_EQ(st.autopilot, c.autopilot);
  EXPECT_EQ(st.outcome, c.outcome);
  // The description reads back as the same step.
  const AutoplayScript again = ParseAutoplayScript(DescribeStep(st));
  ASSERT_TRUE(again.ok()) << DescribeStep(st);
  ASSERT_EQ(again.steps.size(), 1u);
  EXPECT_EQ(again.steps[0].target, st.target) << DescribeStep(st);
  EXPECT_EQ(again.steps[0].kind, st.kind);
}

// The row's name becomes part of the test's name, so it must be unique in its table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Lines, AutoplayScriptGoodLine, ::testing::ValuesIn(kGoodLines),
                         [](const ::testing::TestParamInfo<GoodLine>& i) { return std::string(i.param.name); });

struct BadLine {
  const char* name;
  std::string line;
  // Matched as a substring, so the wording around it may change freely.
  std::string message;  // a part of the error
};

// Close cases mark the limits: a timeout must exceed 0 although wait 0 is accepted, a number must
// fill its whole word (2s fails), nan and inf do not count as numbers, and 1e9 seconds is over the
// 86400 of a day. An autopilot skill of 0 or 1.5 falls outside its range.
const BadLine kBad[] = {
    {"UnknownCommand", "fly away", "unknown command 'fly'"},
    {"CommandsAreLowerCase", "Tap PLAY", "unknown command 'Tap'"},
    {"TapWithoutTarget", "tap", "tap is missing an argument"},
    {"TapEmptyTarget", R"(tap "")", "non-empty"},
    {"TapTwoTargets", "tap Main Menu", "unexpected argument 'Menu'"},
    {"OpenQuote", R"(tap "Main Menu)", "double quote is not closed"},
    {"WaitWithoutSeconds", "wait", "wait is missing an argument"},
    {"WaitWord", "wait soon", "'soon' is not a number"},
    {"WaitUnit", "wait 2s", "'2s' is not a number"},
    {"WaitNegative", "wait -1", "0 or more"},
    {"WaitNotANumber", "wait nan", "'nan' is not a number"},
    {"WaitInfinite", "wait inf", "'inf' is not a number"},
    {"WaitTooLong", "wait 1e9", "longer than a day"},
    {"WaitTwice", "wait 1 2", "unexpected argument '2'"},
    {"UntilSceneZeroTimeout", "until-scene Menu 0", "more than 0"},
    {"UntilSceneBadTimeout", "until-scene Menu x", "timeout 'x'"},
    {"UntilSceneExtra", "until-scene Menu 5 6", "unexpected argument '6'"},
    {"UntilSceneNoName", "until-scene", "until-scene is missing an argument"},
    {"UntilVisibleNegative", "until-visible OK -2", "more than 0"},
    {"DriveUnknown", "drive fast", "'fast' is not autopilot, reverse or idle"},
    {"DriveSkillZero", "drive autopilot 0", "'0' is not a skill above 0 and at most 1"},
    {"DriveSkillTooHigh", "drive autopilot 1.5", "'1.5' is not a skill"},
    {"DriveSkillNotANumber", "drive autopilot good", "'good' is not a skill"},
    {"DriveReverseWithSkill", "drive reverse 0.5", "unexpected argument '0.5' after drive reverse"},
    {"DriveNothing", "drive", "drive is missing an argument"},
    {"AdsUnknown", "ads maybe", "'maybe' is not finish, skip or fail"},
    {"ScreenExtra", "screen now", "unexpected argument 'now'"},
    {"PrefsExtra", "prefs Cash", "unexpected argument 'Cash'"},
    {"QuitExtra", "quit 1", "unexpected argument '1'"},
};

void PrintTo(const BadLine& c, std::ostream* os) { *os << c.line; }

class AutoplayScriptBadLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(AutoplayScriptBadLine, IsAnErrorOnItsLine) {
  const BadLine& c = GetParam();
  // Behind a comment, a blank line and a good line, so the line number is seen to count.
  const AutoplayScript s = ParseAutoplayScript("# start\n\nscreen\n" + c.line + "\nprefs\n");
  // Exactly one error: a bad line must not be reported twice or upset the lines around it.
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_EQ(s.errors[0].line, 4);
  EXPECT_NE(s.errors[0].message.find(c.message), std::string::npos) << s.errors[0].message;
  EXPECT_EQ(s.steps.size(), 2u);  // the good lines still parse
}

INSTANTIATE_TEST_SUITE_P(Lines, AutoplayScriptBadLine, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadLine>& i) { return std::string(i.param.name); });

// Mixes both line endings, blanks, comments and two bad lines, since each of them must advance the
// count even when it yields no step.
TEST(AutoplayScript, AWholeScriptKeepsLineNumbersAndReportsEveryWrongLine) {
  const std::string text =
      "# a fresh install\n"
      "until-scene Menu 30\r\n"
      "tap \"Main Menu/Play Button\"\n"
      "\n"
      "wait x\n"
      "   # indented comment\n"
      "screen\n"
      "jump\n"
      "quit";  // no newline at the end
  const AutoplayScript s = ParseAutoplayScript(text);
  ASSERT_EQ(s.errors.size(), 2u);
  EXPECT_EQ(s.errors[0].line, 5);
  EXPECT_EQ(s.errors[1].line, 8);
  ASSERT_EQ(s.steps.size(), 4u);
  const int lines[] = {2, 3, 7, 9};
  const AutoplayStepKind kinds[] = {AutoplayStepKind::UntilScene, AutoplayStepKind::Tap, AutoplayStepKind::Screen,
                                    AutoplayStepKind::Quit};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.steps[i].line, lines[i]);
    EXPECT_EQ(s.steps[i].kind, kinds[i]);
  }
  EXPECT_EQ(s.steps[0].target, "Menu");  // the \r is a blank, not part of the name
}

// The empty string, bare newlines and indented comments are valid scripts, not errors.
TEST(AutoplayScript, EmptyAndCommentOnlyScriptsHaveNoSteps) {
  for (const char* text : {"", "\n\n", "# nothing\n   \n\t# still nothing"}) {
    const AutoplayScript s = ParseAutoplayScript(text);
    EXPECT_TRUE(s.ok()) << text;
    EXPECT_TRUE(s.steps.empty()) << text;
  }
}

// The splitter must keep "" as a word of its own; dropping it would make tap "" look like a
// missing argument instead of an empty target.
TEST(AutoplayScript, SplittingKeepsAnEmptyQuotedArgument) {
  std::vector<std::string> words;
  std::string error;
  ASSERT_TRUE(SplitAutoplayLine(R"(tap "" x"y z"w)", words, error));
  // The quotes vanish but protect the blank between them, so x"y z"w stays one word.
  EXPECT_EQ(words, (std::vector<std::string>{"tap", "", "xy zw"}));
  EXPECT_FALSE(SplitAutoplayLine(R"(tap "a\")", words, error));  // the escaped quote does not close
  EXPECT_FALSE(error.empty());
}

}  // namespace

/*
 * Turns autoplay script text into steps, and steps back into text. ParseAutoplayScript cuts the
 * text into lines, SplitAutoplayLine cuts a line into words, and ParseWords checks the words and
 * fills one step that carries its line number. Errors from the word checks travel up as strings,
 * an empty one meaning success. A bad line adds one error and parsing goes on, so the result can
 * hold both errors and steps, and a caller has to look at the errors before running the steps.
 */
#include "app/autoplay_script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace zv {

namespace {

// The whole word must be consumed: "1.5s" stops from_chars at the "s" and is refused. from_chars
// also reads "inf" and "nan", which the isfinite test turns away.
std::optional<double> ParseSeconds(const std::string& s) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// What a step's seconds argument may be; returns an error message or empty.
std::string CheckSeconds(const std::string& word, bool timeout, double& out) {
  const char* what = timeout ? "timeout" : "wait";
  const auto v = ParseSeconds(word);
  if (!v) return std::string(what) + " '" + word + "' is not a number of seconds";
  // A wait of 0 is accepted, a timeout of 0 is not.
  if (timeout ? *v <= 0 : *v < 0)
    return std::string(what) + " '" + word + "' must be " + (timeout ? "more than 0" : "0 or more") + " seconds";
  if (*v > kAutoplayMaxSeconds)
    return std::string(what) + " '" + word + "' is longer than a day (" + std::to_string(int(kAutoplayMaxSeconds)) +
           " s)";
  // Written only on success, so a refused word leaves the caller's value as it was.
  out = *v;
  return {};
}

// Escapes just the two characters that SplitAutoplayLine unescapes inside quotes, so a target
// survives the round trip: a"b becomes "a\"b".
std::string Quote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

const char* OutcomeName(ads::VideoOutcome o) {
  switch (o) {
    case ads::VideoOutcome::Finish: return "finish";
    case ads::VideoOutcome::Skip: return "skip";
    case ads::VideoOutcome::Fail: return "fail";
  }
  return "finish";
}

// Parses the words of one line into a step; returns an error message or empty.
std::string ParseWords(const std::vector<std::string>& w, AutoplayStep& s) {
  // Needs at least one word; ParseAutoplayScript skips blank and comment lines before calling.
  const std::string& cmd = w[0];
  const std::size_t args = w.size() - 1;
  auto count = [&](std::size_t min, std::size_t max, const char* usage) -> std::string {
    if (args < min) return cmd + " is missing an argument (usage: " + usage + ")";
    // w[0] is the command, so w[max + 1] is the first surplus word: for "tap A B", max is 1 and
    // w[2], "B", is named.
    if (args > max) return "unexpected argument '" + w[max + 1] + "' after " + cmd + " (usage: " + usage + ")";
    return {};
  };
  auto target = [&](AutoplayStepKind kind, const char* usage, bool hasTimeout) -> std::string {
    if (auto e = count(1, hasTimeout ? 2 : 1, usage); !e.empty()) return e;
    // A quoted "" is a real word and passes the count, so emptiness is tested separately.
    if (w[1].empty()) return cmd + " needs a non-empty " + (kind == AutoplayStepKind::UntilScene ? "scene name" : "path or text");
    s.kind = kind;
    s.target = w[1];
    // The default goes in first, and the optional argument then replaces it.
    s.seconds = hasTimeout ? kAutoplayDefaultTimeout : 0;
    if (args == 2) return CheckSeconds(w[2], true, s.seconds);
    return {};
  };
  if (cmd == "tap") return target(AutoplayStepKind::Tap, "tap PATH-OR-TEXT", false);
  if (cmd == "until-scene") return target(AutoplayStepKind::UntilScene, "until-scene NAME [TIMEOUT]", true);
  if (cmd == "until-visible")
    return target(AutoplayStepKind::UntilVisible, "until-visible PATH-OR-TEXT [TIMEOUT]", true);
  if (cmd == "wait") {
    if (auto e = count(1, 1, "wait SECONDS"); !e.empty()) return e;
    s.kind = AutoplayStepKind::Wait;
    return CheckSeconds(w[1], false, s.seconds);
  }
  if (cmd == "drive") {
    if (auto e = count(1, 2, "drive autopilot [SKILL]|reverse|idle"); !e.empty()) return e;
    if (w[1] != "autopilot" && w[1] != "idle" && w[1] != "reverse")
      return "drive '" + w[1] + "' is not autopilot, reverse or idle";
    s.kind = AutoplayStepKind::Drive;
    s.autopilot = w[1] == "autopilot";
    s.reverse = w[1] == "reverse";
    if (args == 2) {
      if (!s.autopilot) return "unexpected argument '" + w[2] + "' after drive " + w[1];
      char* end = nullptr;
      const double v = std::strtod(w[2].c_str(), &end);
      // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
      // end test catches trailing characters, as in "0.5x".
      if (w[2].empty() || end != w[2].c_str() + w[2].size() || !(v > 0.0 && v <= 1.0))
        return "drive autopilot '" + w[2] + "' is not a skill above 0 and at most 1";
      s.skill = static_cast<float>(v);
    }
    return {};
  }
  if (cmd == "ads") {
    if (auto e = count(1, 1, "ads finish|skip|fail"); !e.empty()) return e;
    s.kind = AutoplayStepKind::Ads;
    if (w[1] == "finish") s.outcome = ads::VideoOutcome::Finish;
    else if (w[1] == "skip") s.outcome = ads::VideoOutcome::Skip;
    else if (w[1] == "fail") s.outcome = ads::VideoOutcome::Fail;
    else return "ads '" + w[1] + "' is not finish, skip or fail";
    return {};
  }
  const struct {
    const char* name;
    AutoplayStepKind kind;
  } bare[] = {{"screen", AutoplayStepKind::Screen}, {"prefs", AutoplayStepKind::Prefs}, {"quit", AutoplayStepKind::Quit}};
  for (auto& b : bare)
    if (cmd == b.name) {
      if (auto e = count(0, 0, b.name); !e.empty()) return e;
      s.kind = b.kind;
      return {};
    }
  return "unknown command '" + cmd +
         "' (tap, wait, until-scene, until-visible, drive, ads, screen, prefs, quit)";
}

}  // namespace

bool SplitAutoplayLine(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::string cur;
  // inWord is kept apart from cur being non-empty so that "" still yields an empty word.
  bool inWord = false, inQuote = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inQuote) {
      // A backslash escapes only a quote or another backslash, and only inside quotes; before
      // anything else it stays as an ordinary character.
      if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        cur += line[++i];
      } else if (c == '"') {
        inQuote = false;
      } else {
        cur += c;
      }
      continue;
    }
    // Outside quotes a # ends the line even in mid-word: tap A#B gives "tap" and "A".
    if (c == '#') break;
    // Counting \r as a blank lets files with CRLF line ends parse the same.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      if (inWord) words.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it is cleared before the next word.
      cur.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    // A quote may open in mid-word without splitting it: Main" "Menu is the single word "Main
    // Menu".
    if (c == '"') inQuote = true;
    else cur += c;
  }
  if (inQuote) {
    error = "a double quote is not closed";
    return false;
  }
  if (inWord) words.push_back(std::move(cur));
  return true;
}

AutoplayScript ParseAutoplayScript(std::string_view text) {
  AutoplayScript script;
  int lineNo = 0;
  std::size_t pos = 0;
  // pos may equal the size, which substr allows: empty text, or text after a final newline, is
  // read as one blank line.
  while (pos <= text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    ++lineNo;
    std::vector<std::string> words;
    std::string error;
    if (!SplitAutoplayLine(line, words, error)) {
      script.errors.push_back({lineNo, error});
    } else if (!words.empty()) {
      AutoplayStep s;
      s.line = lineNo;
      if (std::string e = ParseWords(words, s); !e.empty()) script.errors.push_back({lineNo, e});
      else script.steps.push_back(std::move(s));
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return script;
}

// Timeouts are written out even when the script left them to the default.
std::string DescribeStep(const AutoplayStep& s) {
  std::ostringstream o;
  auto secs = [&](double v) {
    std::ostringstream n;
    n << v;
    return n.str();
  };
  switch (s.kind) {
    case AutoplayStepKind::Tap: o << "tap " << Quote(s.target); break;
    case AutoplayStepKind::Wait: o << "wait " << secs(s.seconds); break;
    case AutoplayStepKind::UntilScene: o << "until-scene " << Quote(s.target) << " " << secs(s.seconds); break;
    case AutoplayStepKind::UntilVisible: o << "until-visible " << Quote(s.target) << " " << secs(s.seconds); break;
    case AutoplayStepKind::Drive:
      o << "drive " << (s.autopilot ? "autopilot" : s.reverse ? "reverse" : "idle");
      // A skill of 1 is left out; 0.5 gives "drive autopilot 0.5".
      if (s.autopilot && s.skill != 1.0f) o << " " << s.skill;
      break;
    case AutoplayStepKind::Ads: o << "ads " << OutcomeName(s.outcome); break;
    case AutoplayStepKind::Screen: o << "screen"; break;
    case AutoplayStepKind::Prefs: o << "prefs"; break;
    case AutoplayStepKind::Quit: o << "quit"; break;
  }
  return o.str();
}

}  // namespace zv

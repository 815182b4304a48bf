// Screenshots of the real window under a virtual X display (xvfb-run, Mesa's software GL): the menu, a
// race with its HUD and minimap, the pause panel and the win panel at 16:9, 4:3 and 21:9, and the
// turn-your-device notice in portrait. Each picture must be what a player would see there: not blank,
// the HUD's read-outs and the map drawn where they belong, the 3D view moving between two moments.
// Skipped, with a message, where xvfb-run is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/model/png_file.h"

namespace {

namespace fs = std::filesystem;

struct Size {
  int w, h;
  std::string Text() const { return std::to_string(w) + "x" + std::to_string(h); }
  float Scale() const { return static_cast<float>(std::min(w, h)) / 720.0f; }  // UI pixels per reference pixel
};

struct Shot {
  std::string scene;  // menu, race, race-later, pause, win
  Size size;
  double after;
  std::string clicks;
  bool autopilot = false;
  std::string Name() const { return scene + "-" + size.Text(); }
};

const Size kWide{1280, 720}, kFourThree{1024, 768}, kUltraWide{1680, 720}, kPortrait{720, 1280};
constexpr const char* kToRace = "GamePlay@0.5";

std::vector<Shot> AllShots() {
  std::vector<Shot> shots;
  for (Size s : {kWide, kFourThree, kUltraWide}) {
    shots.push_back({"menu", s, 3.0, "Menu@0.5"});
    // The player's car drives itself, so the view moves on between the two.
    shots.push_back({"race", s, 10.0, kToRace, true});
    shots.push_back({"race-later", s, 10.5, kToRace, true});
    // The pause button shows an interstitial first; the player closes it.
    shots.push_back({"pause", s, 10.0,
                     "GamePlay@0.5;Canvas/GamePlay UI/Pause Button@8;Ad Overlay/Interstitial/Close Button@9"});
    shots.push_back({"win", s, 60.0, kToRace, true});
  }
  shots.push_back({"race", kPortrait, 9.0, kToRace});
  return shots;
}

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;
  const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * w + x) * 4]; }
};

class Screens : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!HaveXvfb()) return;
    dir_ = fs::temp_directory_path() / ("zv-screens-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Four games at a time, each in its own virtual display.
    const std::vector<Shot> shots = AllShots();
    for (std::size_t first = 0; first < shots.size(); first += 4) {
      std::vector<std::future<int>> running;
      for (std::size_t i = first; i < std::min(first + 4, shots.size()); ++i) {
        const Shot& s = shots[i];
        const fs::path png = dir_ / (s.Name() + ".png");
        const std::string cmd = "SDL_AUDIODRIVER=dummy ZV_AUTOCLICK='" + s.clicks + "'" +
                                (s.autopilot ? " ZV_AUTOPILOT=1" : "") + " timeout 300 xvfb-run -a -s '-screen 0 " +
                                s.size.Text() + "x24' '" + ZV_GAME_BIN + "' --screenshot '" + png.string() +
                                "' --after " + std::to_string(s.after) + " --size " + s.size.Text() +
                                " --data-dir '" + (dir_ / ("data-" + s.Name())).string() + "' >'" +
                                (dir_ / (s.Name() + ".log")).string() + "' 2>&1";
        running.push_back(std::async(std::launch::async, [cmd] { return std::system(cmd.c_str()); }));
      }
      for (auto& r : running) r.get();
    }
    for (const Shot& s : shots) {
      Picture p;
      zv::desktop::ReadPng(dir_ / (s.Name() + ".png"), p.w, p.h, p.rgba, p.error);
      pictures_[s.Name()] = std::move(p);
    }
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!dir_.empty() && !std::getenv("ZV_KEEP_SCREENS")) fs::remove_all(dir_, ec);
  }

 protected:
  void SetUp() override {
    if (!HaveXvfb())
      GTEST_SKIP() << "xvfb-run is not installed (Debian: xvfb, xauth): the window's screenshots are not checked";
  }
  // The picture, or a failure that says why there is none.
  static const Picture* Get(const std::string& name) {
    const auto it = pictures_.find(name);
    if (it == pictures_.end() || !it->second.error.empty()) {
      ADD_FAILURE() << name << ": no screenshot (" << (it == pictures_.end() ? "not taken" : it->second.error)
                    << "); see " << (dir_ / (name + ".log")).string();
      return nullptr;
    }
    // The game logs every GL error it sees; a screen that raised one is drawn wrong somewhere.
    std::ifstream log(dir_ / (name + ".log"));
    for (std::string line; std::getline(log, line);)
      if (line.find("GL error") != std::string::npos) ADD_FAILURE() << name << ": " << line;
    return &it->second;
  }

  static fs::path dir_;
  static std::map<std::string, Picture> pictures_;
};

fs::path Screens::dir_;
std::map<std::string, Picture> Screens::pictures_;

int Colours(const Picture& p) {
  std::set<std::uint32_t> seen;
  for (int y = 0; y < p.h; y += 2)
    for (int x = 0; x < p.w; x += 2) {
      const std::uint8_t* c = p.At(x, y);
      seen.insert(static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2]);
    }
  return static_cast<int>(seen.size());
}

// Pixels in a rectangle given in reference pixels (scaled with the window, anchored top-left, or
// top-right with right = true) that pass `test`.
template <class Test>
int Count(const Picture& p, Size s, float x0, float y0, float x1, float y1, Test test, bool right = false) {
  const float k = s.Scale();
  int ax0 = static_cast<int>(x0 * k), ax1 = static_cast<int>(x1 * k);
  if (right) ax0 = p.w - static_cast<int>(x1 * k), ax1 = p.w - static_cast<int>(x0 * k);
  int n = 0;
  for (int y = std::max(0, static_cast<int>(y0 * k)); y < std::min(p.h, static_cast<int>(y1 * k)); ++y)
    for (int x = std::max(0, ax0); x < std::min(p.w, ax1); ++x)
      if (test(p.At(x, y))) ++n;
  return n;
}

bool Near(const std::uint8_t* c, int r, int g, int b, int tol) {
  return std::abs(c[0] - r) <= tol && std::abs(c[1] - g) <= tol && std::abs(c[2] - b) <= tol;
}
bool White(const std::uint8_t* c) { return c[0] > 225 && c[1] > 225 && c[2] > 225; }
bool Yellow(const std::uint8_t* c) { return c[0] > 200 && c[1] > 160 && c[2] < 90; }
bool ButtonBlue(const std::uint8_t* c) { return c[2] > 170 && c[0] < 90 && c[1] > 60 && c[1] < 160; }
bool MapGrass(const std::uint8_t* c) { return Near(c, 79, 138, 59, 30); }

const Size kLandscape[] = {kWide, kFourThree, kUltraWide};

// Every picture is the size asked for and far from blank.
TEST_F(Screens, EveryPictureHasTheWindowsSizeAndIsNotBlank) {
  for (const Shot& s : AllShots()) {
    const Picture* p = Get(s.Name());
    if (!p) continue;
    EXPECT_EQ(p->w, s.size.w) << s.Name();
    EXPECT_EQ(p->h, s.size.h) << s.Name();
    EXPECT_GE(Colours(*p), 64) << s.Name() << " looks blank";
  }
}

// The menu: the yellow title at the top left, blue buttons below it on the left.
TEST_F(Screens, MenuShowsTitleAndButtons) {
  for (Size s : kLandscape) {
    const Picture* p = Get("menu-" + s.Text());
    if (!p) continue;
    EXPECT_GT(Count(*p, s, 60, 110, 640, 210, Yellow), 2000) << s.Text() << ": the title";
    EXPECT_GT(Count(*p, s, 60, 300, 500, 640, ButtonBlue), 20000) << s.Text() << ": the menu buttons";
  }
}

// A race: POSITION in white at the top left, the map's grass under it, the pause and settings buttons
// at the top right; and the 3D view moves on between two moments half a second apart.
TEST_F(Screens, RaceShowsHudMinimapAndAMovingView) {
  for (Size s : kLandscape) {
    const Picture* p = Get("race-" + s.Text());
    const Picture* later = Get("race-later-" + s.Text());
    if (!p || !later) continue;
    EXPECT_GT(Count(*p, s, 20, 20, 340, 70, White), 400) << s.Text() << ": POSITION";
    const int mapArea = static_cast<int>(200 * 200 * s.Scale() * s.Scale());
    EXPECT_GT(Count(*p, s, 34, 98, 254, 314, MapGrass), mapArea / 2) << s.Text() << ": the minimap's grass";
    EXPECT_GT(Count(*p, s, 10, 10, 200, 120, ButtonBlue, true), 3000) << s.Text() << ": pause and settings";
    ASSERT_EQ(p->rgba.size(), later->rgba.size());
    int changed = 0, total = 0;
    for (int y = p->h / 3; y < p->h * 2 / 3; ++y)
      for (int x = p->w / 3; x < p->w * 2 / 3; ++x, ++total)
        if (!Near(p->At(x, y), later->At(x, y)[0], later->At(x, y)[1], later->At(x, y)[2], 8)) ++changed;
    EXPECT_GT(changed, total / 50) << s.Text() << ": the 3D view did not move between 10 s and 10.5 s";
  }
}

// The pause panel: "PAUSED" in white at the top middle, its buttons in the middle; no HUD read-out
// (POSITION) above the dimmed race.
TEST_F(Screens, PausePanelShowsTitleAndButtons) {
  for (Size s : kLandscape) {
    const Picture* p = Get("pause-" + s.Text());
    if (!p) continue;
    const float mid = static_cast<float>(p->w) / 2 / s.Scale();
    EXPECT_GT(Count(*p, s, mid - 150, 70, mid + 150, 150, White), 2000) << s.Text() << ": PAUSED";
    EXPECT_GT(Count(*p, s, mid - 180, 250, mid + 180, 560, ButtonBlue), 30000) << s.Text() << ": the buttons";
    EXPECT_LT(Count(*p, s, 20, 20, 340, 70, White), 100) << s.Text() << ": POSITION under the panel";
  }
}

// The win panel after an autopiloted race: its title in white at the top, two blue buttons at the
// bottom.
TEST_F(Screens, WinPanelShowsTitleAndButtons) {
  for (Size s : kLandscape) {
    const Picture* p = Get("win-" + s.Text());
    if (!p) continue;
    const float mid = static_cast<float>(p->w) / 2 / s.Scale();
    EXPECT_GT(Count(*p, s, mid - 320, 80, mid + 320, 150, White), 3000) << s.Text() << ": LEVEL COMPLETE";
    EXPECT_GT(Count(*p, s, mid - 340, 570, mid + 340, 670, ButtonBlue), 30000) << s.Text() << ": the buttons";
  }
}

// Portrait: the turn-your-device notice in yellow across the middle, no race HUD or map.
TEST_F(Screens, PortraitShowsTheTurnYourDeviceNotice) {
  const Picture* p = Get("race-" + kPortrait.Text());
  if (!p) return;
  EXPECT_GT(Count(*p, kPortrait, 0, 500, 720, 620, Yellow), 3000) << "TURN YOUR DEVICE";
  EXPECT_LT(Count(*p, kPortrait, 0, 0, 720, 400, MapGrass), 100) << "the race's map shows through";
}

}  // namespace

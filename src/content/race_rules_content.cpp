// Race rules content: the finish line, the checkpoint gates, the car time table and the results table.
//
//   Level N/Finish Line     FinishScript (finishCam = Level N/Finish Camera, made here when the track
//                           has none); the fifteen results labels are shared by every level's line
//   Level N/CheckPoints     CheckPointsContainer; every child a CheckPoint
//   Time Display            TimeDisplay with six rows (four AI cars, the player, one spare)
//   <win panel>/Results     the results table: a header and five rows of driver, car and time
// Level objects without these children (placeholder levels) are skipped.
#include <array>
#include <string>

#include "content/gameplay_parts.h"
#include "core/object_names.h"
#include "platform/camera/camera.h"
#include "platform/log/log.h"
#include "platform/ui/widgets.h"
#include "presentation/screen_fade.h"
#include "race/checkpoints.h"
#include "race/finish_line.h"
#include "race/game_manager.h"
#include "race/race_clock.h"

namespace zv {
namespace {

constexpr int kTimeRows = 6;
constexpr int kResultRows = 5;
constexpr float kRowFont = 24;
constexpr Color kHeaderColor{1.0f, 0.85f, 0.1f, 1.0f};

// Columns of the results table, as fractions of its width: driver, car, time.
struct Column {
  float x0, x1;
  TextLabel::Align align;
};
constexpr std::array<Column, 3> kColumns{{{0.04f, 0.42f, TextLabel::Align::Left},
                                          {0.42f, 0.72f, TextLabel::Align::Left},
                                          {0.72f, 0.96f, TextLabel::Align::Right}}};

TextLabel* Cell(SceneObject* table, std::string name, int row, int col, std::string text) {
  const float rowH = 1.0f / static_cast<float>(kResultRows + 1);  // the header takes one row
  auto* l = table->CreateChild(std::move(name))->AddComponent<TextLabel>();
  const Column& c = kColumns[static_cast<std::size_t>(col)];
  l->rect = UiRect{{c.x0, rowH * static_cast<float>(row)}, {c.x1, rowH * static_cast<float>(row + 1)}, {0, 0}, {0, 0}};
  l->text = std::move(text);
  l->fontSize = kRowFont;
  l->align = c.align;
  return l;
}

struct ResultsTable {
  std::array<std::array<TextLabel*, 3>, kResultRows> rows{};  // [row][driver, car, time]
};

// The results table on the win panel: under its "Results" box when it has one, else on the panel.
ResultsTable BuildResultsTable(SceneObject* winPanel) {
  ResultsTable t;
  SceneObject* table = winPanel->FindChild(names::kResults);
  if (table == nullptr) {
    table = winPanel->CreateChild(names::kResults);
    table->AddComponent<Image>()->rect = UiRect{{0.22f, 0.41f}, {0.78f, 0.74f}, {0, 0}, {0, 0}};
  }
  const char* headers[3] = {"DRIVER", "CAR", "TIME"};
  for (int c = 0; c < 3; ++c) Cell(table, std::string("Header ") + headers[c], 0, c, headers[c])->color = kHeaderColor;
  // The rows come in one by one once the win panel shows.
  auto* reveal = table->AddComponent<ResultsReveal>();
  for (int r = 0; r < kResultRows; ++r) {
    const std::string n = std::to_string(r + 1);
    auto& row = t.rows[static_cast<std::size_t>(r)];
    row = {Cell(table, "p" + n + "name", r + 1, 0, ""), Cell(table, "car" + n + "name", r + 1, 1, ""),
           Cell(table, "time" + n, r + 1, 2, "")};
    reveal->rows.push_back({row[0], row[1], row[2]});
  }
  return t;
}

void WireRows(FinishScript& f, const ResultsTable& t) {
  Ref<TextLabel>* fields[kResultRows][3] = {{&f.p1name, &f.car1name, &f.time1},
                                            {&f.p2name, &f.car2name, &f.time2},
                                            {&f.p3name, &f.car3name, &f.time3},
                                            {&f.p4name, &f.car4name, &f.time4},
                                            {&f.p5name, &f.car5name, &f.time5}};
  for (std::size_t r = 0; r < kResultRows; ++r)
    for (std::size_t c = 0; c < 3; ++c) *fields[r][c] = t.rows[r][c];
}

// The level's finish camera: the track's own when it has one, else one looking at the line from ahead
// and above. Inactive until the player finishes.
SceneObject* FinishCamera(SceneObject& level, const SceneObject& line) {
  if (SceneObject* own = level.FindChild("Finish Camera")) return own;
  SceneObject* cam = level.CreateChild("Finish Camera");
  cam->AddComponent<Camera>()->priority = 15;
  const Vec3 at = line.position();
  cam->SetPosition(at + line.forward() * 14.0f + line.right() * 6.0f + Vec3(0, 5, 0));
  cam->LookAt(at);
  cam->SetActive(false);
  return cam;
}

}  // namespace

void BuildRaceRules(GamePlayBuild& b) {
  ResultsTable table;
  if (SceneObject* win = b.gm.levelComplete_UI.get())
    table = BuildResultsTable(win);
  else
    log::Warn("race rules: the race scene has no win panel; the results table is left out");

  for (SceneObject* level : b.levels) {
    if (level == nullptr) continue;
    if (SceneObject* line = level->FindChild(names::kFinishLine)) {
      auto* finish = line->AddComponent<FinishScript>();
      finish->finishCam = FinishCamera(*level, *line);
      WireRows(*finish, table);
    }
    if (SceneObject* gates = level->FindChild(names::kCheckPoints)) {
      gates->AddComponent<CheckPointsContainer>();
      for (std::size_t i = 0; i < gates->childCount(); ++i) gates->GetChild(i)->AddComponent<CheckPoint>();
    }
  }

  SceneObject* times = b.scene.CreateObject("Time Display");
  auto* display = times->AddComponent<TimeDisplay>();
  display->Finishtime.assign(kTimeRows, std::string());
  display->IntFinishtime.assign(kTimeRows, 0.0f);
}

}  // namespace zv

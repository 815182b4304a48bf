// Engine cost per frame: a scene of 1,000 objects with 3 components each, stepped at 60 frames a second.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"

using namespace zv;

namespace {

// Each frame hook does a token of work, so the figure is the engine's own cost: walking the
// registry, activity checks, fixed steps, delayed calls and the end of frame.
class Spinner : public Component {
  ZV_COMPONENT(Spinner)
 public:
  float angle = 0;
  void Update() override { angle += 90.0f * Time::deltaTime(); }
  void LateUpdate() override { gameObject().localPosition.y = angle * 0.001f; }
};

class Mover : public Component {
  ZV_COMPONENT(Mover)
 public:
  void FixedUpdate() override { gameObject().localPosition.x += 0.01f; }
};

class Idle : public Component {
  ZV_COMPONENT(Idle)
};

// A second spinning type, so that neighbours in the hook lists can differ.
class OtherSpinner : public Component {
  ZV_COMPONENT(OtherSpinner)
 public:
  float angle = 0;
  void Update() override { angle -= 90.0f * Time::deltaTime(); }
  void LateUpdate() override { gameObject().localPosition.y = angle * 0.001f; }
};

void BuildThousand(Scene& s) {
  for (int i = 0; i < 1000; ++i) {
    auto* o = s.CreateObject("obj" + std::to_string(i));
    o->AddComponent<Spinner>();
    o->AddComponent<Mover>();
    o->AddComponent<Idle>();
  }
}

// Frames of the scene `build` makes, after a first one that starts its components.
void RunFrames(benchmark::State& state, void (*build)(Scene&)) {
  Engine engine;
  engine.RegisterScene("bench", build);
  engine.LoadSceneNow(0);
  engine.Frame(1.0f / 60);
  for (auto _ : state) engine.Frame(1.0f / 60);
}

void BM_EngineFrame1000Objects(benchmark::State& state) { RunFrames(state, BuildThousand); }
BENCHMARK(BM_EngineFrame1000Objects)->Unit(benchmark::kMicrosecond);

// The same frame with every other object's spinner of the other type: each run of one type in the
// Update and LateUpdate lists is a single entry, the least a pass can hand to one type's runner.
void BuildThousandAlternating(Scene& s) {
  for (int i = 0; i < 1000; ++i) {
    auto* o = s.CreateObject("obj" + std::to_string(i));
    if (i % 2) {
      o->AddComponent<OtherSpinner>();
    } else {
      o->AddComponent<Spinner>();
    }
    o->AddComponent<Mover>();
    o->AddComponent<Idle>();
  }
}

void BM_EngineFrame1000ObjectsAlternatingTypes(benchmark::State& state) { RunFrames(state, BuildThousandAlternating); }
BENCHMARK(BM_EngineFrame1000ObjectsAlternatingTypes)->Unit(benchmark::kMicrosecond);

}  // namespace

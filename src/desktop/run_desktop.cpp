#ifdef ZV_HAVE_DESKTOP
#include "desktop/desktop.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/game_app.h"
#include "desktop/audio_device.h"
#include "desktop/gamepad.h"
#include "desktop/gl.h"
#include "desktop/link_opener.h"
#include "desktop/model/autoclick.h"
#include "desktop/model/frame_signature.h"
#include "desktop/model/frame_stats.h"
#include "desktop/scripted_run.h"
#include "desktop/sdl_input.h"
#include "desktop/model/font_atlas.h"
#include "desktop/render_check.h"
#include "desktop/scene_renderer.h"
#include "desktop/share_bridge.h"
#include "desktop/ui_painter.h"
#include "platform/ads/ad_script.h"
#include "platform/engine/application.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/prefs/data_dir_lock.h"
#include "platform/render/graphics_settings.h"
#include "platform/ui/event_system.h"
#include "platform/vehicle/vehicle.h"
#include "core/game_constants.h"
#include "core/scene_names.h"
#include "core/tags.h"
#include "race/minimap.h"
#include "race/race_view.h"

namespace zv {

namespace {

using desktop::ScreenshotPlan;
using desktop::ScriptedRun;

constexpr int kWidth = 1280, kHeight = 720;
constexpr float kMaxFrameSeconds = 0.1f;

// The window and its GL context, released in the right order.
struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};


const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// A switch (ZV_GLES=1): on when set to anything but empty or "0", so ZV_GLES=0 turns it off.
bool EnvFlag(const char* name) {
  const char* v = Env(name);
  return v && std::string_view(v) != "0";
}

// "1920x1080" -> (1920, 1080); false for anything else.
bool ParseSize(const char* text, glm::ivec2& out) {
  const std::string_view s(text);
  const auto x = s.find('x');
  if (x == std::string_view::npos) return false;
  int w = 0, h = 0;
  const auto [p1, e1] = std::from_chars(s.data(), s.data() + x, w);
  const auto [p2, e2] = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
  if (e1 != std::errc() || e2 != std::errc() || p1 != s.data() + x || p2 != s.data() + s.size()) return false;
  if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
  out = {w, h};
  return true;
}

// "3" (level 3 of the races) or "TYPE:N" with TYPE race, time, checkpoint or championship; N 0..5.
bool ParseRace(const char* text, RaceType& type, int& level) {
  std::string_view s(text);
  type = RaceType::Race;
  if (const auto colon = s.find(':'); colon != std::string_view::npos) {
    const std::string_view t = s.substr(0, colon);
    if (t == "race") type = RaceType::Race;
    else if (t == "time") type = RaceType::Time;
    else if (t == "checkpoint") type = RaceType::CheckPoint;
    else if (t == "championship") type = RaceType::ChampionLeague;
    else return false;
    s = s.substr(colon + 1);
  }
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), level);
  return ec == std::errc() && p == s.data() + s.size() && level >= 0 && level <= 5;
}

bool ParseSeconds(const char* text, double& out) {
  const std::string_view s(text);
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out) && out >= 0;
}

// Whether the current GL context draws on the CPU (Mesa's llvmpipe and friends): every pixel costs
// there, so the game skips multisampling and draws the world at a lower resolution.
bool SoftwareRenderer() {
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string name = r ? r : "";
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "SwiftShader"})
    if (name.find(soft) != std::string::npos) return true;
  return false;
}

// Creates the window with a GL 3.3 core context; multisampling when the driver has it in hardware.
// With `es`, an OpenGL ES 3.0 context instead: what a phone has, and a check that the renderer and
// its shaders stay inside that subset.
bool OpenWindow(Window& w, glm::ivec2 size, bool es, std::string& error) {
  for (int samples : {4, 0}) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The world is drawn straight into the window (no copy of every pixel a frame): it needs a depth
    // buffer of its own.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    w.window = SDL_CreateWindow("Zorvanta", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w.window) w.context = SDL_GL_CreateContext(w.window);
    if (w.context && samples > 0 && SoftwareRenderer()) {
      // On a software renderer multisampling halves the frame rate: open again without it.
      SDL_GL_DeleteContext(w.context);
      SDL_DestroyWindow(w.window);
      w.context = nullptr;
      w.window = nullptr;
      continue;
    }
    if (w.context) return true;
    error = SDL_GetError();
    if (w.window) SDL_DestroyWindow(w.window);
    w.window = nullptr;
  }
  return false;
}

// Whether the window's framebuffer has a depth buffer.
bool WindowHasDepth() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Only an attachment that is there may be asked its size (otherwise GL_INVALID_OPERATION).
  GLint type = GL_NONE;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type == GL_NONE) return false;
  GLint bits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
  return bits > 0;
}

class DesktopRun {
 public:
  DesktopRun(Window& w, GameApp& app) : w_(w), app_(app), engine_(app.engine()), events_(engine_) {}
  ~DesktopRun() {
    engine_.paintStep = nullptr;
    Application::SetLinkOpener(nullptr);
    UninstallDesktopShareBridge();
  }
  DesktopRun(const DesktopRun&) = delete;
  DesktopRun& operator=(const DesktopRun&) = delete;

  // ZV_AUTOPILOT=1: the player's car drives itself once it may (demos, screenshots of later screens).
  void EngageAutopilot() {
    SceneObject* car = engine_.FindWithTag(tags::kPlayer);
    if (!car) return;
    auto* vc = car->GetComponent<VehicleController>();
    auto* ai = car->GetComponent<AiDriver>();
    if (vc && ai && vc->canControl && !ai->enabled()) ai->SetEnabled(true);
  }

  // The loop in steps, so that the browser's animation frames can drive it as well as our own loop:
  // Begin, Step until it returns false, Finish.
  // A frame-time run: `frames` frames of the race from its start, timed, then the figures on stdout.
  void SetBench(int frames, bool json, glm::ivec2 size) {
    benchFrames_ = frames;
    benchJson_ = json;
    benchSize_ = std::to_string(size.x) + "x" + std::to_string(size.y);
  }

  void Begin(std::optional<ScreenshotPlan> shot) {
    if (shot) shot_.emplace(std::move(*shot), w_.window);
    autopilot_ = EnvFlag("ZV_AUTOPILOT") || benchFrames_ > 0;
    passes_.on = EnvFlag("ZV_PASS_TIMES");
    // In the window the player closes or skips an ad with its own buttons; a self-driving demo lets
    // them close themselves.
    ads::SetAutoResolve(autopilot_);
    events_.Install();
    engine_.paintStep = [this] { Paint(); };
    Application::ResetQuit();
    Application::SetLinkOpener(desktop::OpenLinkWithSystem);
    InstallDesktopShareBridge();
    pads_.Open();
    UpdateSizes();
    // The window shows a dark neutral until the first scene paints, never the driver's leftovers.
    glClearColor(0.06f, 0.065f, 0.08f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(w_.window);
    running_ = true;
    start_ = last_ = SDL_GetPerformanceCounter();
    freq_ = static_cast<double>(SDL_GetPerformanceFrequency());
  }

  // One frame; false once the run has ended (the window closed, the game quit, the screenshot taken).
  bool Step() {
    if (!running_) return false;
    if (shot_) shot_->Step(engine_, input_.pointScale());  // scripted taps and keys join this frame's events
    // A frame without input may skip its repaint when the picture would not change (an idle menu). Not
    // in the browser: a WebGL canvas that is not drawn in a frame reads back as blank (its buffer is not
    // preserved), and the browser already stops calling us while the page is hidden.
#ifdef __EMSCRIPTEN__
    PollEvents();
    idleSkippable_ = false;
#else
    idleSkippable_ = !PollEvents() && !shot_ && benchFrames_ == 0 && !repaintDue_;
#endif
    repaintDue_ = false;
    pads_.Apply();
    if (!running_) return false;
    const Uint64 now = SDL_GetPerformanceCounter();
    float dt = static_cast<float>(static_cast<double>(now - last_) / freq_);
    last_ = now;
    dt = std::clamp(dt, 0.0f, kMaxFrameSeconds);
    if (shot_ || benchFrames_ > 0) dt = 1.0f / 60.0f;
    Input::State().screenSize = fb_;
    if (autopilot_) EngageAutopilot();
    paintTicks_ = 0;
    painted_ = false;
    const Uint64 frameStart = SDL_GetPerformanceCounter();
    engine_.Frame(dt);
    const Uint64 frameTicks = SDL_GetPerformanceCounter() - frameStart - paintTicks_;
    audio_.Sync();
    Input::EndFrame();
    ++frames_;
    if (Application::quitRequested()) {
      log::Info("desktop: the game asked to quit");
      running_ = false;
      if (shot_) {
        std::cerr << "zorvanta: the game quit at " << engine_.unscaledTime() << " s, before the screenshot at "
                  << shot_->after() << " s\n";
        code_ = 1;
      }
      return false;
    }
    if (shot_ && shot_->Due(engine_)) {
      running_ = false;
      code_ = shot_->TakeScreenshot(engine_, fb_);
      return false;
    }
    if (!painted_) {
      // Nothing new on screen: the window keeps showing the last picture. An idle menu sleeps until an
      // event comes or the game's clock has moved on a little (timers and fades still run).
#ifndef __EMSCRIPTEN__
      if (!shot_) SDL_WaitEventTimeout(nullptr, kIdleWaitMs);  // the browser calls us once a frame instead
#endif
      ++skipped_;
      return true;
    }
    passes_.Mark(-1);
    SDL_GL_SwapWindow(w_.window);
    passes_.Mark(3);
    if (passes_.frames == 0) LogFirstFrame();
    ++passes_.frames;
    if (benchFrames_ > 0) return BenchFrame(frameTicks);
    if (!vsync_ && !shot_) LimitRate(now, freq_);
    return true;
  }

  // The first picture the game painted is on screen: when, on the steady clock (CLOCK_MONOTONIC, the clock
  // a caller that started the process can compare with), and the process's CPU time so far.
  static void LogFirstFrame() {
    const double clock = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    log::Info("desktop: first frame on screen at steady clock ", std::to_string(clock), " s, after ",
              std::to_string(static_cast<double>(std::clock()) / CLOCKS_PER_SEC), " s of CPU");
  }

  // After a swap in a frame-time run: times the frames from the race's start (swap to swap, and the
  // game's own work before the draw calls); false once all are in and the figures are printed.
  bool BenchFrame(Uint64 ownTicks) {
    const Uint64 swapped = SDL_GetPerformanceCounter();
    const RaceView* race = LiveRaceView();
    if (!race || !race->started) {
      lastSwap_ = swapped;
      return true;
    }
    if (lastSwap_ != 0)
      benchStats_.Add(1000.0 * static_cast<double>(swapped - lastSwap_) / freq_,
                      1000.0 * static_cast<double>(ownTicks) / freq_);
    lastSwap_ = swapped;
    if (benchStats_.count() < benchFrames_) return true;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::cout << desktop::FormatSummary(benchStats_.Summary(peakMb), benchSize_, renderer_.renderScale(),
                                        desktop::TierName(renderer_.tier()), benchJson_)
              << std::endl;
    running_ = false;
    return false;
  }

  int Finish() {
    LogFrames(start_, freq_);
    passes_.Log(freq_);
    return code_;
  }

  Engine& engine() { return engine_; }
  Vec2 pointScale() const { return input_.pointScale(); }

  void SetVsync(bool on) { vsync_ = on; }
  void SetRenderScale(float scale) { renderer_.SetRenderScale(scale); }
  void SetTier(desktop::GraphicsTier t) { renderer_.SetTier(t); }
  void SetWindowDepth(bool has) { renderer_.SetWindowDepth(has); }

  bool Init(std::string& error) {
    std::string fontError;
    // Baked once and read back from the cache at later starts.
    auto atlas = desktop::FontAtlas::BakeCached({desktop::kBoldFontFile, desktop::kRegularFontFile},
                                                desktop::FontAtlas::DefaultCharset(),
                                                desktop::FontAtlas::DefaultCacheFile(), &fontError);
    if (!atlas) {
      error = fontError;
      return false;
    }
    if (!renderer_.Init(error)) return false;
    if (!ui_.Init(std::move(atlas), error)) return false;
    return true;
  }

 private:
  void UpdateSizes() {
    int ww = kWidth, wh = kHeight, dw = kWidth, dh = kHeight;
    SDL_GetWindowSize(w_.window, &ww, &wh);
    SDL_GL_GetDrawableSize(w_.window, &dw, &dh);
    fb_ = Vec2(static_cast<float>(std::max(dw, 1)), static_cast<float>(std::max(dh, 1)));
    input_.SetScreen(fb_, Vec2(fb_.x / static_cast<float>(std::max(ww, 1)), fb_.y / static_cast<float>(std::max(wh, 1))));
    Input::State().dpi = desktop::DisplayDpi(w_.window);
  }

  // F11 or Alt+Enter: fullscreen at the desktop's resolution, or back to the window. The size events
  // that follow lay the UI out again.
  void ToggleFullscreen() {
#ifndef __EMSCRIPTEN__
    const bool full = (SDL_GetWindowFlags(w_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(w_.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      log::Warn("desktop: cannot switch fullscreen: ", SDL_GetError());
    UpdateSizes();
    repaintDue_ = true;
#endif
  }

  static bool IsFullscreenKey(const SDL_KeyboardEvent& k) {
    return k.keysym.sym == SDLK_F11 ||
           ((k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT));
  }

  // Window and application events here; input events go to the input model. Returns whether any
  // event came.
  bool PollEvents() {
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) {
      any = true;
      if (desktop::HandleLinkOpenerEvent(e)) {
        repaintDue_ = true;  // the menu has something to say
        continue;
      }
      switch (e.type) {
        case SDL_QUIT: running_ = false; break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Input::State().hasFocus = true;
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            Input::State().hasFocus = false;  // a running race pauses (presentation/screen_guard.h)
            app_.Flush();
            input_.ReleaseEverything();
            pads_.ReleaseEverything();
          } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
            UpdateSizes();
          } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            running_ = false;
          }
          repaintDue_ = true;  // exposed, resized, shown: paint the next frame whatever it shows
          break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_TERMINATING: app_.Flush(); break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_F4 && (e.key.keysym.mod & KMOD_ALT)) running_ = false;
          if (IsFullscreenKey(e.key)) {
            if (!e.key.repeat) ToggleFullscreen();
            break;  // the game does not see it (Enter would press the focused button)
          }
          input_.Handle(e);
          break;
        case SDL_KEYUP:
          if (IsFullscreenKey(e.key)) break;
          input_.Handle(e);
          break;
        default:
          if (!pads_.Handle(e)) input_.Handle(e);
          break;
      }
    }
    return any;
  }

  void Paint() {
    const Uint64 paintStart = SDL_GetPerformanceCounter();
    if (shot_ && engine_.unscaledTime() + kShotWarmSeconds < shot_->after()) {
      // A screenshot run hurries through the frames before its picture without painting them.
      paintTicks_ += SDL_GetPerformanceCounter() - paintStart;
      return;
    }
    const std::uint64_t signature =
        shot_ || benchFrames_ > 0 ? 0 : desktop::FrameSignature(engine_, fb_, Input::State().mousePosition);
    if (idleSkippable_ && paintedOnce_ && signature == lastSignature_) {
      paintTicks_ += SDL_GetPerformanceCounter() - paintStart;
      return;
    }
    PaintFrame();
    lastSignature_ = signature;
    painted_ = paintedOnce_ = true;
    paintTicks_ += SDL_GetPerformanceCounter() - paintStart;
  }

  void PaintFrame() {
    const glm::ivec2 fb(static_cast<int>(fb_.x), static_cast<int>(fb_.y));
    passes_.Mark(-1);
    const Uint64 worldStart = passes_.last;
    renderer_.passMark = passes_.on ? [this](int i) { passes_.Mark(4 + i); } : std::function<void(int)>();
    renderer_.DrawWorld(engine_, fb);
    passes_.Mark(7);
    // A software renderer starts on the world's pixels while the UI's quads are laid out.
    glFlush();
    passes_.sums[0] += static_cast<double>(passes_.last - worldStart);
    ui_.Paint(engine_, fb_, &events_, [&](const desktop::MapProjection& map, Color background) {
      passes_.Mark(1);
      // The cars stay off the map's picture: their icons mark them, and the picture keeps while only
      // they move.
      mapLeaveOut_.clear();
      if (const RaceView* race = LiveRaceView()) mapLeaveOut_.assign(race->cars.begin(), race->cars.end());
      renderer_.DrawTopDown(engine_, map.centre, map.radius, map.rect, fb, mapLeaveOut_,
                            glm::vec4(background.r, background.g, background.b, background.a));
      passes_.Mark(2);
    });
    passes_.Mark(1);
    renderer_.EndFrame();
#ifdef __EMSCRIPTEN__
    // In a browser glGetError waits for the GPU process to finish all the frame's work, so the page
    // could not draw the next frame meanwhile: there it is asked every few seconds only.
    if (frames_ % 300 == 0) desktop::CheckGlErrors("frame");
#else
    desktop::CheckGlErrors("frame");
#endif
  }

  // ZV_PASS_TIMES=1: the GL work of each pass, finished and timed on the CPU (a software renderer has
  // no timer queries worth the name), logged as means at the end of the run. Slows the frames down.
  struct PassTimes {
    bool on = false;
    Uint64 last = 0;
    double sums[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    long frames = 0;
    void Mark(int pass) {
      if (!on) return;
      glFinish();
      const Uint64 now = SDL_GetPerformanceCounter();
      if (pass >= 0) sums[pass] += static_cast<double>(now - last);
      last = now;
    }
    void Log(double freq) const {
      if (!on || frames == 0) return;
      const double k = 1000.0 / freq / static_cast<double>(frames);
      log::Info("desktop: passes (ms a frame): world ", sums[0] * k, ", ui ", sums[1] * k, ", map ", sums[2] * k,
                ", swap ", sums[3] * k, " (world: clear ", sums[4] * k, ", sky ", sums[5] * k, ", meshes ", sums[6] * k,
                ", blit ", sums[7] * k, ")");
    }
  } passes_;

  void LogFrames(Uint64 start, double freq) const {
    const double wall = static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
    if (frames_ > 0)
      if (skipped_ > 0) log::Info("desktop: ", skipped_, " frames without a repaint");
    log::Info("desktop: ", frames_, " frames in ", wall, " s (", 1000.0 * wall / static_cast<double>(frames_),
                " ms a frame), ", renderer_.cachedMeshes(), " meshes cached, ", renderer_.meshBuilds(), " built, ",
                static_cast<double>(renderer_.drawCalls()) / static_cast<double>(frames_), " mesh draws a frame, ",
                static_cast<double>(renderer_.indicesDrawn()) / 3.0 / static_cast<double>(frames_), " triangles, ",
                renderer_.mapDraws(), " map pictures drawn");
  }

  // Without vsync, a frame takes at least ~1/144 s so that the game does not spin a core for nothing.
  static void LimitRate(Uint64 frameStart, double freq) {
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / freq;
    const double wait = 1.0 / 144.0 - spent;
    if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
  }

  Window& w_;
  GameApp& app_;
  Engine& engine_;
  UiEventSystem events_;
  desktop::AudioDevice audio_;
  desktop::SceneRenderer renderer_;
  std::vector<const SceneObject*> mapLeaveOut_;
  desktop::UiPainter ui_;
  desktop::SdlInput input_;
  desktop::Gamepads pads_;
  std::optional<ScriptedRun> shot_;
  bool autopilot_ = false;
  // Repaints: skipped while nothing changes; the last painted frame's signature.
#ifndef __EMSCRIPTEN__
  static constexpr Uint32 kIdleWaitMs = 50;  // the browser calls us once a frame instead
#endif
  static constexpr double kShotWarmSeconds = 0.5;  // painted frames before a screenshot
  bool idleSkippable_ = false, repaintDue_ = true, painted_ = false, paintedOnce_ = false;
  std::uint64_t lastSignature_ = 0;
  long skipped_ = 0;
  Vec2 fb_{kWidth, kHeight};
  bool running_ = false, vsync_ = false;
  long frames_ = 0;
  Uint64 start_ = 0, last_ = 0;
  Uint64 paintTicks_ = 0, lastSwap_ = 0;
  int benchFrames_ = 0;
  bool benchJson_ = false;
  std::string benchSize_;
  desktop::FrameStats benchStats_;
  double freq_ = 1.0;
  int code_ = 0;
};

}  // namespace

// The window, the game and the loop's state, released in that order's reverse.
struct DesktopGame::Parts {
  std::unique_ptr<DataDirLock> dataDirLock;  // one window per data dir, released last
  Window window;
  std::unique_ptr<GameApp> app;
  std::unique_ptr<DesktopRun> run;
};

DesktopGame::DesktopGame() : parts_(std::make_unique<Parts>()) {}

DesktopGame::~DesktopGame() {
  parts_->run.reset();
  parts_->app.reset();  // the game goes before the window and its context
}

bool DesktopGame::Step() { return parts_->run->Step(); }
int DesktopGame::Close() {
  const int code = parts_->run->Finish();
  parts_->app->Flush();
  return code;
}
void DesktopGame::Flush() { parts_->app->Flush(); }
void DesktopGame::SetVsync(bool on) { parts_->run->SetVsync(on); }
void DesktopGame::SetRenderScale(float fraction) { parts_->run->SetRenderScale(fraction); }
Engine& DesktopGame::engine() { return parts_->app->engine(); }
Vec2 DesktopGame::pointScale() const { return parts_->run->pointScale(); }

std::unique_ptr<DesktopGame> DesktopGame::Open(const std::filesystem::path& dataDir, int& exitCode,
                                               const PlayOptions& options) {
  exitCode = 1;
  // One window per data dir: a second one would write the same saves behind the first one's back.
  std::string lockWhy;
  std::unique_ptr<DataDirLock> dataDirLock = DataDirLock::Acquire(dataDir, lockWhy);
  if (!dataDirLock) {
    std::cerr << "zorvanta: " << lockWhy << "\n";
    return nullptr;
  }
  if (!lockWhy.empty()) log::Warn(lockWhy);
  exitCode = 2;
  // Screenshot requests are checked before anything opens, so a typo fails fast.
  std::optional<ScreenshotPlan> shot;
  if (const char* file = Env("ZV_SCREENSHOT")) {
    shot.emplace();
    shot->file = file;
    if (const char* after = Env("ZV_SCREENSHOT_AFTER"); after && !ParseSeconds(after, shot->after)) {
      std::cerr << "zorvanta: ZV_SCREENSHOT_AFTER='" << after << "' is not a number of seconds\n";
      return nullptr;
    }
    if (const char* clicks = Env("ZV_AUTOCLICK")) {
      std::string error;
      if (!desktop::ParseAutoClick(clicks, shot->clicks, error)) {
        std::cerr << "zorvanta: ZV_AUTOCLICK: " << error << "\n";
        return nullptr;
      }
    }
  } else if (Env("ZV_AUTOCLICK") && !options.screenshot) {
    log::Warn("ZV_AUTOCLICK works together with ZV_SCREENSHOT; ignored");
  }
  if (options.screenshot) {
    if (!shot) shot.emplace();
    shot->file = options.screenshot->string();
    shot->after = options.after;
    if (const char* clicks = Env("ZV_AUTOCLICK"); clicks && shot->clicks.empty()) {
      std::string error;
      if (!desktop::ParseAutoClick(clicks, shot->clicks, error)) {
        std::cerr << "zorvanta: ZV_AUTOCLICK: " << error << "\n";
        return nullptr;
      }
    }
  }

  glm::ivec2 size{kWidth, kHeight};
  if (const char* ws = Env("ZV_WINDOW_SIZE"); ws && !ParseSize(ws, size)) {
    std::cerr << "zorvanta: ZV_WINDOW_SIZE='" << ws << "' is not a size such as 1280x720\n";
    return nullptr;
  }
  if (options.size) size = {options.size->first, options.size->second};
  const bool bench = options.benchFrames > 0;

  SDL_SetMainReady();
  // Touches arrive as fingers and the mouse as the mouse: no synthetic copies of either.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "zorvanta: cannot open a window: " << SDL_GetError() << "\n";
    return nullptr;
  }
  std::unique_ptr<DesktopGame> game(new DesktopGame);
  Parts& p = *game->parts_;
  p.dataDirLock = std::move(dataDirLock);
  std::string error;
  const bool es = EnvFlag("ZV_GLES");
  if (!OpenWindow(p.window, size, es, error)) {
    std::cerr << "zorvanta: cannot create an " << (es ? "OpenGL ES 3.0" : "OpenGL 3.3") << " window: " << error
              << "\n";
    return nullptr;
  }
  const bool vsync = !shot && !bench && SDL_GL_SetSwapInterval(1) == 0;
  if (shot || bench) SDL_GL_SetSwapInterval(0);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  log::Info("desktop: ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ", ",
            reinterpret_cast<const char*>(glGetString(GL_VERSION)), ", ", samples, "x multisampling",
            WindowHasDepth() ? "" : ", no depth buffer in the window",
            vsync ? ", vsync" : "", SoftwareRenderer() ? ", software renderer" : "");

  p.app = std::make_unique<GameApp>(
      GameApp::Options{.dataDir = dataDir, .seed = std::nullopt, .analyticsToFile = true, .windowSettings = true});
  Engine& engine = p.app->engine();
  const bool check = EnvFlag("ZV_RENDER_CHECK");
  if (check) desktop::RegisterRenderCheckScene(engine);
  p.run = std::make_unique<DesktopRun>(p.window, *p.app);
  p.run->SetVsync(vsync);
  // The tier: the GRAPHICS setting, whose AUTO is low on a software renderer and high on a GPU (a page
  // cannot tell what draws its canvas, a phone's GPU or a software one: its AUTO is low). ZV_GRAPHICS=
  // low|high|auto forces a tier over the setting. The setting is read every frame: a change in the
  // settings draws from the next frame on.
#ifdef __EMSCRIPTEN__
  const desktop::GraphicsTier autoTier = desktop::GraphicsTier::Low;
#else
  const desktop::GraphicsTier autoTier = SoftwareRenderer() ? desktop::GraphicsTier::Low : desktop::GraphicsTier::High;
#endif
  std::optional<GraphicsSettings::Choice> forced;
  if (const char* g = Env("ZV_GRAPHICS")) {
    forced = GraphicsSettings::Parse(g);
    if (!forced) {
      std::cerr << "zorvanta: ZV_GRAPHICS='" << g << "' is not one of auto, low, high\n";
      return nullptr;
    }
  }
  auto pickTier = [autoTier, forced] {
    switch (forced ? *forced : GraphicsSettings::Current()) {
      case GraphicsSettings::Choice::Low: return desktop::GraphicsTier::Low;
      case GraphicsSettings::Choice::High: return desktop::GraphicsTier::High;
      case GraphicsSettings::Choice::Auto: break;
    }
    return autoTier;
  };
  auto report = [forced](desktop::GraphicsTier t) {
    GraphicsSettings::ReportDrawn(
        t == desktop::GraphicsTier::Low ? GraphicsSettings::Choice::Low : GraphicsSettings::Choice::High,
        forced.has_value());
  };
  const desktop::GraphicsTier tier = pickTier();
  p.run->SetTier(tier);
  report(tier);
  log::Info("desktop: the ", desktop::TierName(tier), " graphics tier (", forced ? "ZV_GRAPHICS" : "GRAPHICS ",
            forced ? "" : GraphicsSettings::Name(GraphicsSettings::Current()), ")");
  engine.frameBegin.push_back([run = p.run.get(), pickTier, report, drawn = tier](float) mutable {
    const desktop::GraphicsTier want = pickTier();
    if (want == drawn) return;
    drawn = want;
    run->SetTier(want);
    report(want);
    log::Info("desktop: the ", desktop::TierName(want), " graphics tier from now on (GRAPHICS ",
              GraphicsSettings::Name(GraphicsSettings::Current()), ")");
  });
  // The 3D view at the window's own pixels, drawn straight into it (ZV_RENDER_SCALE below 1 draws it
  // smaller offscreen and stretches it over the window).
  double renderScale = 1.0;
  if (const char* rs = Env("ZV_RENDER_SCALE"); rs && !(ParseSeconds(rs, renderScale) && renderScale > 0)) {
    std::cerr << "zorvanta: ZV_RENDER_SCALE='" << rs << "' is not a fraction such as 0.6\n";
    return nullptr;
  }
  p.run->SetRenderScale(static_cast<float>(renderScale));
  p.run->SetWindowDepth(WindowHasDepth());
  if (!p.run->Init(error)) {
    std::cerr << "zorvanta: " << error << "\n";
    exitCode = 1;
    return nullptr;
  }
  // ZV_LEVEL [TYPE:]N: the race a frame-time run, or a scripted start of the GamePlay scene, drives.
  RaceType raceType = RaceType::Race;
  int raceLevel = 0;
  const char* levelText = Env("ZV_LEVEL");
  if (levelText && !ParseRace(levelText, raceType, raceLevel)) {
    std::cerr << "zorvanta: ZV_LEVEL='" << levelText << "' is not a level such as 3 or championship:1\n";
    return nullptr;
  }
  if (levelText) {
    GameConstants::raceType = raceType;
    GameConstants::currentMode = ModeNumber(raceType);
    GameConstants::currentLevel = raceLevel;
  }
  if (bench) {
    // A five-car race (level 0 unless ZV_LEVEL says) with the player's car on autopilot, from its
    // first frame.
    GameConstants::raceType = raceType;
    GameConstants::currentMode = ModeNumber(raceType);
    GameConstants::currentLevel = raceLevel;
    GameConstants::currentCar = 0;
    GameConstants::TotalAi_Cars = 4;
    p.run->SetBench(options.benchFrames, options.json, size);
    engine.LoadSceneNow(engine.BuildIndexOf(scenes::kGamePlay));
  } else {
    engine.LoadSceneNow(check ? engine.BuildIndexOf(desktop::kRenderCheckScene) : 0);
  }
  p.run->Begin(std::move(shot));
  exitCode = 0;
  return game;
}

int RunDesktop(const std::filesystem::path& dataDir, const PlayOptions& options) {
  int code = 0;
  std::unique_ptr<DesktopGame> game = DesktopGame::Open(dataDir, code, options);
  if (!game) return code;
  while (game->Step()) {
  }
  return game->Close();
}

}  // namespace zv
#endif  // ZV_HAVE_DESKTOP

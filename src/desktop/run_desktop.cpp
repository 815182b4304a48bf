#ifdef ZV_HAVE_DESKTOP
#include "desktop/desktop.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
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
#include "desktop/model/autoclick.h"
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
#include "platform/ui/event_system.h"
#include "platform/vehicle/vehicle.h"
#include "race/minimap.h"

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
    SceneObject* car = engine_.FindWithTag("Player");
    if (!car) return;
    auto* vc = car->GetComponent<VehicleController>();
    auto* ai = car->GetComponent<AiDriver>();
    if (vc && ai && vc->canControl && !ai->enabled()) ai->SetEnabled(true);
  }

  int Run(std::optional<ScreenshotPlan> shot) {
    if (shot) shot_.emplace(std::move(*shot), w_.window);
    autopilot_ = Env("ZV_AUTOPILOT") != nullptr;
    // In the window the player closes or skips an ad with its own buttons; a self-driving demo lets
    // them close themselves.
    ads::SetAutoResolve(autopilot_);
    events_.Install();
    engine_.paintStep = [this] { Paint(); };
    Application::ResetQuit();
    Application::SetLinkOpener([](const std::string& url) {
      if (SDL_OpenURL(url.c_str()) != 0) log::Warn("desktop: cannot open ", url, ": ", SDL_GetError());
    });
    InstallDesktopShareBridge();
    pads_.Open();
    UpdateSizes();
    running_ = true;
    const Uint64 start = SDL_GetPerformanceCounter();
    Uint64 last = start;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    while (running_) {
      if (shot_) shot_->Step(engine_, input_.pointScale());  // scripted taps and keys join this frame's events
      PollEvents();
      pads_.Apply();
      if (!running_) break;
      const Uint64 now = SDL_GetPerformanceCounter();
      float dt = static_cast<float>(static_cast<double>(now - last) / freq);
      last = now;
      dt = std::clamp(dt, 0.0f, kMaxFrameSeconds);
      if (shot_) dt = 1.0f / 60.0f;
      Input::State().screenSize = fb_;
      if (autopilot_) EngageAutopilot();
      engine_.Frame(dt);
      audio_.Sync();
      Input::EndFrame();
      ++frames_;
      if (Application::quitRequested()) {
        log::Info("desktop: the game asked to quit");
        running_ = false;
        if (shot_) {
          std::cerr << "zorvanta: the game quit at " << engine_.unscaledTime() << " s, before the screenshot at "
                    << shot_->after() << " s\n";
          return 1;
        }
        break;
      }
      if (shot_ && shot_->Due(engine_)) {
        LogFrames(start, freq);
        return shot_->TakeScreenshot(engine_, fb_);
      }
      SDL_GL_SwapWindow(w_.window);
      if (!vsync_ && !shot_) LimitRate(now, freq);
    }
    LogFrames(start, freq);
    return 0;
  }

  void SetVsync(bool on) { vsync_ = on; }
  void SetRenderScale(float scale) { renderer_.SetRenderScale(scale); }

  bool Init(std::string& error) {
    std::string fontError;
    auto atlas = desktop::FontAtlas::Bake({desktop::kBoldFontFile, desktop::kRegularFontFile},
                                          desktop::FontAtlas::DefaultCharset(), &fontError);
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

  // Window and application events here; input events go to the input model.
  void PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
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
          break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_TERMINATING: app_.Flush(); break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_F4 && (e.key.keysym.mod & KMOD_ALT)) running_ = false;
          input_.Handle(e);
          break;
        default:
          if (!pads_.Handle(e)) input_.Handle(e);
          break;
      }
    }
  }

  void Paint() {
    const glm::ivec2 fb(static_cast<int>(fb_.x), static_cast<int>(fb_.y));
    renderer_.DrawWorld(engine_, fb);
    ui_.Paint(engine_, fb_, &events_, [&](const desktop::MapProjection& map) {
      renderer_.DrawTopDown(engine_, map.centre, map.radius, map.rect, fb);
    });
    renderer_.EndFrame();
    desktop::CheckGlErrors("frame");
  }

  void LogFrames(Uint64 start, double freq) const {
    const double wall = static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
    if (frames_ > 0)
      log::Info("desktop: ", frames_, " frames in ", wall, " s (", 1000.0 * wall / static_cast<double>(frames_),
                " ms a frame), ", renderer_.cachedMeshes(), " meshes cached, ", renderer_.meshBuilds(), " built");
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
  desktop::UiPainter ui_;
  desktop::SdlInput input_;
  desktop::Gamepads pads_;
  std::optional<ScriptedRun> shot_;
  bool autopilot_ = false;
  Vec2 fb_{kWidth, kHeight};
  bool running_ = false, vsync_ = false;
  long frames_ = 0;
};

}  // namespace

int RunDesktop(const std::filesystem::path& dataDir) {
  // One window per data dir: a second one would write the same saves behind the first one's back.
  std::string lockWhy;
  const std::unique_ptr<DataDirLock> dataDirLock = DataDirLock::Acquire(dataDir, lockWhy);
  if (!dataDirLock) {
    std::cerr << "zorvanta: " << lockWhy << "\n";
    return 1;
  }
  if (!lockWhy.empty()) log::Warn(lockWhy);

  // Screenshot requests are checked before anything opens, so a typo fails fast.
  std::optional<ScreenshotPlan> shot;
  if (const char* file = Env("ZV_SCREENSHOT")) {
    shot.emplace();
    shot->file = file;
    if (const char* after = Env("ZV_SCREENSHOT_AFTER"); after && !ParseSeconds(after, shot->after)) {
      std::cerr << "zorvanta: ZV_SCREENSHOT_AFTER='" << after << "' is not a number of seconds\n";
      return 2;
    }
    if (const char* clicks = Env("ZV_AUTOCLICK")) {
      std::string error;
      if (!desktop::ParseAutoClick(clicks, shot->clicks, error)) {
        std::cerr << "zorvanta: ZV_AUTOCLICK: " << error << "\n";
        return 2;
      }
    }
  } else if (Env("ZV_AUTOCLICK")) {
    log::Warn("ZV_AUTOCLICK works together with ZV_SCREENSHOT; ignored");
  }

  glm::ivec2 size{kWidth, kHeight};
  if (const char* ws = Env("ZV_WINDOW_SIZE"); ws && !ParseSize(ws, size)) {
    std::cerr << "zorvanta: ZV_WINDOW_SIZE='" << ws << "' is not a size such as 1280x720\n";
    return 2;
  }

  SDL_SetMainReady();
  // Touches arrive as fingers and the mouse as the mouse: no synthetic copies of either.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "zorvanta: cannot open a window: " << SDL_GetError() << "\n";
    return 2;
  }
  Window window;
  std::string error;
  const bool es = Env("ZV_GLES") != nullptr;
  if (!OpenWindow(window, size, es, error)) {
    std::cerr << "zorvanta: cannot create an " << (es ? "OpenGL ES 3.0" : "OpenGL 3.3") << " window: " << error
              << "\n";
    return 2;
  }
  const bool vsync = !shot && SDL_GL_SetSwapInterval(1) == 0;
  if (shot) SDL_GL_SetSwapInterval(0);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  log::Info("desktop: ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ", ",
            reinterpret_cast<const char*>(glGetString(GL_VERSION)), ", ", samples, "x multisampling",
            vsync ? ", vsync" : "", SoftwareRenderer() ? ", software renderer" : "");

  int code = 0;
  {
    GameApp app(GameApp::Options{dataDir, std::nullopt, true});
    Engine& engine = app.engine();
    const bool check = Env("ZV_RENDER_CHECK") != nullptr;
    if (check) desktop::RegisterRenderCheckScene(engine);
    DesktopRun run(window, app);
    run.SetVsync(vsync);
    // The 3D view at 60% of the window's pixels on a software renderer (ZV_RENDER_SCALE overrides).
    double renderScale = SoftwareRenderer() ? 0.6 : 1.0;
    if (const char* rs = Env("ZV_RENDER_SCALE"); rs && !(ParseSeconds(rs, renderScale) && renderScale > 0)) {
      std::cerr << "zorvanta: ZV_RENDER_SCALE='" << rs << "' is not a fraction such as 0.6\n";
      return 2;
    }
    run.SetRenderScale(static_cast<float>(renderScale));
    if (!run.Init(error)) {
      std::cerr << "zorvanta: " << error << "\n";
      return 1;
    }
    engine.LoadSceneNow(check ? engine.BuildIndexOf(desktop::kRenderCheckScene) : 0);
    code = run.Run(std::move(shot));
    app.Flush();
  }  // the game goes before the window and its context
  return code;
}

namespace {
// The binary plays in this window: hand the play command our entry point before main runs.
struct RegisterPlay {
  RegisterPlay() { SetPlayFunction(&RunDesktop); }
} registerPlay;
}  // namespace

}  // namespace zv
#endif  // ZV_HAVE_DESKTOP

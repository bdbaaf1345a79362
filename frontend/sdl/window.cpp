#include "frontend/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "frontend/display.h"
#include "frontend/sdl/keyboard.h"
#include "frontend/sdl/speaker.h"
#include "frontend/viewport.h"
#include "machine/clock.h"
#include "machine/end_signals.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/timer.h"
#include "machine/video_card.h"

namespace frontend {

namespace {

constexpr int kDesktopWidth = 640;
constexpr int kDesktopHeight = 480;
constexpr int kDefaultRefreshHz = 60;
// How long a poll sleeps when no event is pending (an event ends it at once): short enough
// for timers and key repeat, long enough that an idle desktop costs almost nothing.
constexpr uint32_t kIdleSleepMs = 5;
// The longest a wait sleeps between checks of its end (a running command's output).
constexpr uint32_t kWaitSliceMs = 5;
// The PC keyboard's power-on typematic setting: 500 ms delay, 10.9 repeats a second.
constexpr uint64_t kRepeatDelayMicros = 500000;
constexpr uint64_t kRepeatPeriodMicros = 91743;

struct HeldKey {
  bool held = false;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  uint64_t nextRepeatMicros = 0;
};

class SdlWindow final : public machine::FrontEnd {
 public:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window);
    int hz = SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                 ? mode.refresh_rate
                 : kDefaultRefreshHz;
    refreshMicros_ = 1000000 / hz;
  }
  ~SdlWindow() override {
    speaker_.reset();
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void Pump() override {
    machine::EndIfSignalled();
    if (!HandlePendingEvents()) SleepForEvent(kIdleSleepMs);
    RepeatHeldKey();
    FollowSound();
    PresentIfChanged();
  }

  void Wait(const machine::WaitRequest& request) override {
    const uint32_t presses = machine::KeyPresses();
    for (;;) {
      machine::EndIfSignalled();
      if (request.finished && request.finished()) return;
      if (request.endOnKey && machine::KeyPresses() != presses) return;
      uint64_t now = machine::NowMicros();
      if (now >= request.untilMicros) return;
      if (!HandlePendingEvents()) {
        uint64_t remainingMs = (request.untilMicros - now + 999) / 1000;
        SleepForEvent(static_cast<uint32_t>(std::min<uint64_t>(remainingMs, kWaitSliceMs)));
      }
      RepeatHeldKey();
      FollowSound();
      PresentIfChanged();
    }
  }

 private:
  // The timer's interrupts due by now (background music), then what the speaker played.
  void FollowSound() {
    machine::RunTimerInterrupts();
    speakerChanges_.clear();
    machine::TakeSpeakerChanges(speakerChanges_);
    speaker_->Follow(speakerChanges_, machine::NowMicros());
  }

  bool HandlePendingEvents() {
    SDL_Event event;
    bool any = false;
    while (SDL_PollEvent(&event)) {
      HandleEvent(event);
      any = true;
    }
    return any;
  }

  void SleepForEvent(uint32_t milliseconds) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds))) HandleEvent(event);
  }

  void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        throw machine::Halt{0};
      case SDL_KEYDOWN:
        if (!event.key.repeat) KeyDown(event.key.keysym);
        break;
      case SDL_KEYUP:
        if (held_.held && event.key.keysym.scancode == held_.scancode) held_.held = false;
        break;
      case SDL_MOUSEMOTION:
        ReportMouse(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        SetButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
        ReportMouse(event.button.x, event.button.y);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          needsPresent_ = true;
        }
        // A key let go in another window sends no release here: stop its repeat now.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) held_.held = false;
        break;
      default:
        break;
    }
  }

  void KeyDown(const SDL_Keysym& keysym) {
    bool enter = keysym.scancode == SDL_SCANCODE_RETURN || keysym.scancode == SDL_SCANCODE_KP_ENTER;
    if (enter && (keysym.mod & KMOD_ALT)) {
      ToggleFullscreen();
      return;
    }
    // As on a PC, the key pressed last is the one that repeats.
    held_.held = PushKeyFor(keysym.scancode, keysym.mod);
    held_.scancode = keysym.scancode;
    held_.nextRepeatMicros = machine::NowMicros() + kRepeatDelayMicros;
  }

  static bool PushKeyFor(SDL_Scancode scancode, uint16_t modifiers) {
    KeyStroke stroke;
    if (!StrokeForSdlKey(scancode, modifiers, stroke)) return false;
    uint16_t code = BiosKeyCode(stroke);
    if (code == 0) return false;
    machine::PushKey(code);
    return true;
  }

  void RepeatHeldKey() {
    if (!held_.held) return;
    uint64_t now = machine::NowMicros();
    if (now < held_.nextRepeatMicros) return;
    PushKeyFor(held_.scancode, static_cast<uint16_t>(SDL_GetModState()));
    // A program that stopped polling for a while gets one repeat, not a burst.
    held_.nextRepeatMicros = std::max(held_.nextRepeatMicros + kRepeatPeriodMicros, now);
  }

  void SetButton(uint8_t sdlButton, bool down) {
    uint16_t bit = sdlButton == SDL_BUTTON_LEFT     ? 1
                   : sdlButton == SDL_BUTTON_RIGHT  ? 2
                   : sdlButton == SDL_BUTTON_MIDDLE ? 4
                                                    : 0;
    buttons_ = down ? buttons_ | bit : buttons_ & ~bit;
  }

  void ReportMouse(int windowX, int windowY) {
    int canvasWidth, canvasHeight;
    CanvasSize(canvasWidth, canvasHeight);
    int windowWidth, windowHeight;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    Viewport viewport = FitCanvas(canvasWidth, canvasHeight, windowWidth, windowHeight);
    int x, y;
    WindowToCanvas(viewport, canvasWidth, canvasHeight, windowX, windowY, x, y);
    machine::MouseReport(static_cast<int16_t>(x), static_cast<int16_t>(y), buttons_);
  }

  static void CanvasSize(int& width, int& height) {
    machine::Display display = machine::CurrentDisplay();
    width = display.graphics ? display.width : kTextCanvasWidth;
    height = display.graphics ? display.height : kTextCanvasHeight;
  }

  void ToggleFullscreen() {
    bool fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needsPresent_ = true;
  }

  void PresentIfChanged() {
    if (machine::TakeDisplayChanged()) needsPresent_ = true;
    if (!needsPresent_) return;
    uint64_t now = machine::NowMicros();
    if (presented_ && now - lastPresentMicros_ < refreshMicros_) return;
    Present();
    presented_ = true;
    lastPresentMicros_ = now;
    needsPresent_ = false;
  }

  void Present() {
    RenderDisplay(machine::CurrentDisplay(), picture_);
    if (!texture_ || textureWidth_ != picture_.width || textureHeight_ != picture_.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   picture_.width, picture_.height);
      textureWidth_ = picture_.width;
      textureHeight_ = picture_.height;
    }
    SDL_UpdateTexture(texture_, nullptr, picture_.rgb.data(), picture_.width * 3);
    int outputWidth, outputHeight;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    Viewport viewport = FitCanvas(picture_.width, picture_.height, outputWidth, outputHeight);
    SDL_Rect target{viewport.x, viewport.y, viewport.width, viewport.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  Picture picture_;
  uint64_t refreshMicros_ = 0;
  uint64_t lastPresentMicros_ = 0;
  bool presented_ = false;
  bool needsPresent_ = true;
  HeldKey held_;
  uint16_t buttons_ = 0;
  std::unique_ptr<SpeakerSound> speaker_ = std::make_unique<SpeakerSound>();
  std::vector<machine::SpeakerChange> speakerChanges_;  // taken from the machine, for speaker_
};

int DefaultScale() {
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 1;
  return LargestScale(kDesktopWidth, kDesktopHeight, bounds.w, bounds.h);
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<machine::FrontEnd> OpenWindow(const WindowOptions& options, std::string& error) {
  // Without a display SDL falls back to video drivers that show nothing, and the program would
  // run unseen.
  if (!HasDisplay()) {
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  // The end signals are the machine's to catch, not SDL's to turn into a closed window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (driver == "dummy" || driver == "offscreen") {
    error = "SDL has only the " + driver + " video driver";
    SDL_Quit();
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  int scale = options.scale > 0 ? options.scale : DefaultScale();
  uint32_t flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Window* window = SDL_CreateWindow("ZEPA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kDesktopWidth * scale, kDesktopHeight * scale, flags);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    error = SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  // The system draws its own pointer, and takes keys by position rather than as text.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StopTextInput();
  return std::make_unique<SdlWindow>(window, renderer);
}

}  // namespace frontend

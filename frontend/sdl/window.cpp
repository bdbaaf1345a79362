#include "frontend/sdl/window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "frontend/cp437.h"
#include "frontend/display.h"
#include "frontend/capture/png.h"
#include "frontend/capture/wav.h"
#include "frontend/sdl/captures.h"
#include "frontend/sdl/icon.h"
#include "frontend/sdl/input_recording.h"
#include "frontend/sdl/keyboard.h"
#include "frontend/sdl/speaker.h"
#include "frontend/sdl/x11.h"
#include "frontend/shown_frame.h"
#include "frontend/viewport.h"
#include "machine/clock.h"
#include "machine/end_signals.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/timer.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"

namespace frontend {

namespace {

constexpr int kDesktopWidth = 640;
constexpr int kDesktopHeight = 480;
constexpr int kDefaultRefreshHz = 60;
// The longest a poll sleeps when no event is pending and nothing else falls due (an event
// ends the sleep at once), so that an idle desktop costs almost nothing.
constexpr uint64_t kLongestSleepMicros = 250000;
// The longest a wait sleeps between checks of its end (a running command's output); one that
// the window's input ends too (a running command's sleep) checks only for the program's end.
constexpr uint64_t kWaitSliceMicros = 5000;
constexpr uint64_t kInputWaitSliceMicros = 20000;
constexpr const char* kTitle = "ZEPA";
constexpr const char* kRecordingTitle = "ZEPA - recording";
constexpr const char* kRecordingInputTitle = "ZEPA - recording input";
constexpr const char* kRecordingBothTitle = "ZEPA - recording sound and input";
// How long the title says where a screenshot or recording went.
constexpr uint64_t kTitleMessageMs = 4000;

class SdlWindow final : public machine::FrontEnd {
 public:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer, const WindowOptions& options)
      : window_(window), renderer_(renderer), recordingHeader_(options.recordingHeader) {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window);
    int hz = SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                 ? mode.refresh_rate
                 : kDefaultRefreshHz;
    refreshMicros_ = 1000000 / hz;
    SDL_GetWindowSize(window, &windowWidth_, &windowHeight_);
    xConnection_ = XConnectionOf(window);
    machine::ObserveKeys([this](uint16_t code) { RecordKey(code); });
    if (!options.recordPath.empty()) StartInputRecording(options.recordPath);
  }
  ~SdlWindow() override {
    machine::ObserveKeys(nullptr);
    if (input_) StopInputRecording();
    if (recording_) StopRecording();
    speaker_.reset();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    PassOverEventsSentTo(window_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void Pump() override {
    machine::EndIfSignalled();
    BeginPass();
    if (!HandlePendingEvents()) SleepForEvent(MillisUntilDue(UINT64_MAX));
    KeepUp();
  }

  void Wait(const machine::WaitRequest& request) override {
    const uint32_t presses = machine::KeyPresses();
    for (;;) {
      machine::EndIfSignalled();
      if (request.finished && request.finished()) return;
      if (request.endOnKey && machine::KeyPresses() != presses) return;
      uint64_t now = machine::NowMicros();
      if (now >= request.untilMicros) return;
      BeginPass();
      if (!HandlePendingEvents()) {
        // The end of a running command's output can come at any moment: it is checked often.
        const uint64_t slice =
            request.idle && xConnection_ >= 0 ? kInputWaitSliceMicros : kWaitSliceMicros;
        const uint64_t end =
            request.finished ? std::min(request.untilMicros, now + slice) : request.untilMicros;
        const uint32_t sleepMs = MillisUntilDue(end);
        if (request.idle) {
          request.idle(sleepMs, xConnection_);
        } else {
          SleepForEvent(sleepMs);
        }
      }
      KeepUp();
    }
  }

 private:
  bool HandlePendingEvents() {
    SDL_Event event;
    bool any = false;
    while (SDL_PollEvent(&event)) {
      HandleEvent(event);
      any = true;
    }
    return any;
  }

  // What every pass does after the events: sound, the title, the picture.
  void KeepUp() {
    FollowSound();
    if (titleMessage_ && SDL_GetTicks64() >= titleMessageEndMs_) {
      SDL_SetWindowTitle(window_, input_ && recording_ ? kRecordingBothTitle
                                  : input_             ? kRecordingInputTitle
                                  : recording_         ? kRecordingTitle
                                                       : kTitle);
      titleMessage_ = false;
    }
    PresentIfChanged();
  }

  // Milliseconds from now to the first thing the window does of itself, or to until if that
  // comes first: the timer's next interrupt while a routine is installed (background music), a
  // present the refresh rate held back, the end of a title message, the clock's next minute
  // (the taskbar shows it), at most kLongestSleepMicros.
  uint32_t MillisUntilDue(uint64_t until) {
    const uint64_t now = machine::NowMicros();
    uint64_t due = std::min(until, now + kLongestSleepMicros);
    due = std::min(due, machine::NextTimerInterruptMicros());
    if (machine::TakeDisplayChanged()) needsPresent_ = true;
    if (needsPresent_) due = std::min(due, presented_ ? lastPresentMicros_ + refreshMicros_ : now);
    if (titleMessage_) {
      const uint64_t left = titleMessageEndMs_ - std::min(titleMessageEndMs_, SDL_GetTicks64());
      due = std::min(due, now + left * 1000);
    }
    const machine::DateTime clock = machine::Now();
    const uint64_t toMinute =
        static_cast<uint64_t>((60 - clock.second) * 100 - clock.hundredths) * 10000;
    due = std::min(due, now + toMinute);
    return due <= now ? 0 : static_cast<uint32_t>((due - now + 999) / 1000);
  }

  void SleepForEvent(uint32_t milliseconds) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds))) HandleEvent(event);
  }

  void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        machine::RequestClose();
        break;
      case SDL_KEYDOWN:
        machine::SetShiftFlags(ShiftFlagsFor(SDL_GetModState()));
        KeyDown(event.key.keysym, event.key.repeat);
        break;
      case SDL_KEYUP:
        machine::SetShiftFlags(ShiftFlagsFor(SDL_GetModState()));
        keyboard_.KeyUp();
        break;
      case SDL_TEXTINPUT:
        keyboard_.TextInput(event.text.text);
        break;
      case SDL_MOUSEMOTION:
        ReportMouse(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        SetButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
        ReportMouse(event.button.x, event.button.y);
        break;
      case SDL_MOUSEWHEEL:
        TurnWheel(event.wheel);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) DrawWhole();
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          windowWidth_ = event.window.data1;
          windowHeight_ = event.window.data2;
          DrawWhole();
        }
        // A key let go in another window sends no release here.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          keyboard_.FocusLost();
          machine::SetShiftFlags(0);
        }
        break;
      default:
        break;
    }
  }

  // Alt+Enter, Ctrl+F5, Ctrl+F6 and Ctrl+F7 belong to the window; every other key to the machine.
  void KeyDown(const SDL_Keysym& keysym, bool repeat) {
    bool enter = keysym.scancode == SDL_SCANCODE_RETURN || keysym.scancode == SDL_SCANCODE_KP_ENTER;
    if (enter && (keysym.mod & KMOD_ALT)) {
      if (!repeat) ToggleFullscreen();
      return;
    }
    if (keysym.scancode == SDL_SCANCODE_F5 && (keysym.mod & KMOD_CTRL)) {
      if (!repeat) SaveScreenshot();
      return;
    }
    if (keysym.scancode == SDL_SCANCODE_F7 && (keysym.mod & KMOD_CTRL)) {
      if (repeat) return;
      if (input_) {
        StopInputRecording();
      } else {
        StartInputRecording(NewCapture("zin"));
      }
      return;
    }
    if (keysym.scancode == SDL_SCANCODE_F6 && (keysym.mod & KMOD_CTRL)) {
      if (repeat) return;
      if (recording_) {
        StopRecording();
      } else {
        StartRecording();
      }
      return;
    }
    keyboard_.KeyDown(keysym);
  }

  // The machine's shift flags for the modifiers held on the host.
  static uint8_t ShiftFlagsFor(SDL_Keymod modifiers) {
    const std::pair<int, uint8_t> flags[] = {{KMOD_RSHIFT, machine::kRightShiftHeld},
                                             {KMOD_LSHIFT, machine::kLeftShiftHeld},
                                             {KMOD_CTRL, machine::kCtrlHeld},
                                             {KMOD_ALT, machine::kAltHeld}};
    uint8_t held = 0;
    for (auto [sdl, flag] : flags) {
      if (modifiers & sdl) held |= flag;
    }
    return held;
  }

  // The same picture as the headless machine's "shot".
  void SaveScreenshot() {
    Picture shot;
    RenderDisplay(machine::CurrentDisplay(), shot);
    std::string path = NewCapture("png");
    ShowInTitle(WritePng(path, shot) ? "screenshot " + path : "cannot write " + path);
    if (input_) input_->Shot(std::filesystem::path(path).filename().string(), machine::NowMicros());
  }

  // The session from now on as an input script; its replay writes the shots of the session
  // under their own names, and one more at the end, named after the recording.
  void StartInputRecording(const std::string& path) {
    auto input = std::make_unique<InputRecording>();
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string header = recordingHeader_ ? recordingHeader_(name) : std::string();
    if (!input->Open(path, header, machine::NowMicros())) {
      ShowInTitle("cannot write " + path);
      return;
    }
    input_ = std::move(input);
    inputPath_ = path;
    int16_t x, y;
    uint16_t buttons;
    machine::MouseGetState(x, y, buttons);
    input_->Mouse(x, y, buttons, machine::NowMicros());
    ShowInTitle("recording input " + path);
  }

  void StopInputRecording() {
    const std::string endShot = std::filesystem::path(inputPath_).stem().string() + ".png";
    const bool written = input_->Close(endShot, machine::NowMicros());
    input_.reset();
    ShowInTitle((written ? "recorded input " : "cannot write ") + inputPath_);
  }

  void RecordKey(uint16_t code) {
    if (input_) input_->Key(code, machine::ShiftFlags(), machine::NowMicros());
    SayIfRecordingFailed();
  }

  // Once, and the recording ends: the session goes on.
  void SayIfRecordingFailed() {
    if (!input_ || !input_->TakeFailure()) return;
    input_.reset();
    ShowInTitle("cannot write " + inputPath_);
  }

  static std::string NewCapture(const char* extension) {
    std::string folder = CaptureFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return NewCaptureName(folder, std::time(nullptr), extension);
  }

  // The speaker's sound from now on, as the headless machine's --wav records it.
  void StartRecording() {
    recordingPath_ = NewCapture("wav");
    auto recording = std::make_unique<SpeakerRecording>();
    if (!recording->Open(recordingPath_, machine::NowMicros())) {
      ShowInTitle("cannot write " + recordingPath_);
      return;
    }
    recording_ = std::move(recording);
    recording_->Record({{machine::NowMicros(), machine::SpeakerHertz()}}, machine::NowMicros());
    ShowInTitle("recording " + recordingPath_);
  }

  void StopRecording() {
    FollowSound();
    bool written = recording_->Close();
    recording_.reset();
    ShowInTitle((written ? "recorded " : "cannot write ") + recordingPath_);
  }

  // The timer's interrupts due by now (background music), then what the speaker played since
  // the last pass, to the sound device and into the recording.
  void FollowSound() {
    machine::RunTimerInterrupts();
    speakerChanges_.clear();
    machine::TakeSpeakerChanges(speakerChanges_);
    const uint64_t now = machine::NowMicros();
    speaker_->Follow(speakerChanges_, now);
    if (recording_) recording_->Record(speakerChanges_, now);
  }

  void ShowInTitle(const std::string& message) {
    SDL_SetWindowTitle(window_, (std::string(kTitle) + " - " + message).c_str());
    titleMessage_ = true;
    titleMessageEndMs_ = SDL_GetTicks64() + kTitleMessageMs;
  }

  // A button let go in the pass that pressed it stays down until the next pass, so that the
  // program, which looks at the buttons between passes, sees a click however short.
  void SetButton(uint8_t sdlButton, bool down) {
    uint16_t bit = sdlButton == SDL_BUTTON_LEFT     ? 1
                   : sdlButton == SDL_BUTTON_RIGHT  ? 2
                   : sdlButton == SDL_BUTTON_MIDDLE ? 4
                                                    : 0;
    if (down) {
      buttons_ |= bit;
      pressedThisPass_ |= bit;
      releaseNextPass_ &= ~bit;
    } else if (pressedThisPass_ & bit) {
      releaseNextPass_ |= bit;
    } else {
      buttons_ &= ~bit;
    }
  }

  // The releases held back from the last pass.
  void BeginPass() {
    pressedThisPass_ = 0;
    if (releaseNextPass_ == 0) return;
    buttons_ &= ~releaseNextPass_;
    releaseNextPass_ = 0;
    int16_t x, y;
    uint16_t buttons;
    machine::MouseGetState(x, y, buttons);
    machine::MouseReport(x, y, buttons_);
  }

  // Notches away from the user are positive, whichever way the host's wheel is set to scroll.
  void TurnWheel(const SDL_MouseWheelEvent& wheel) {
    const int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    if (notches == 0) return;
    machine::MouseTurnWheel(static_cast<int16_t>(notches));
    if (input_) input_->Wheel(static_cast<int16_t>(notches), machine::NowMicros());
    SayIfRecordingFailed();
  }

  // The text screen's selection goes to the desktop's clipboard as UTF-8.
  void CopyTextSelection() override {
    SDL_SetClipboardText(TextSelectionToUtf8(machine::Text()).c_str());
  }

  std::string ClipboardText() override {
    char* text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
  }

  // A position in the window as it was when the event was made: SDL learns a new size as it
  // reads the host's events, so a move queued before a resize would otherwise be placed in the
  // resized window and the pointer would jump.
  void ReportMouse(int windowX, int windowY) {
    int canvasWidth, canvasHeight;
    CanvasSize(canvasWidth, canvasHeight);
    Viewport viewport =
        FitCanvas(canvasWidth, ShownHeight(canvasWidth), windowWidth_, windowHeight_);
    int x, y;
    WindowToCanvas(viewport, canvasWidth, canvasHeight, windowX, windowY, x, y);
    machine::MouseReport(static_cast<int16_t>(x), static_cast<int16_t>(y), buttons_);
    if (input_) input_->Mouse(static_cast<int16_t>(x), static_cast<int16_t>(y), buttons_,
                              machine::NowMicros());
    SayIfRecordingFailed();
  }

  static void CanvasSize(int& width, int& height) {
    machine::Display display = machine::CurrentDisplay();
    width = display.graphics ? display.width : kTextCanvasWidth;
    height = display.graphics ? display.height : kTextCanvasHeight;
  }

  void ToggleFullscreen() {
    bool fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    DrawWhole();
  }

  // The window shows nothing of the last present (resized, uncovered): the next one draws it
  // all.
  void DrawWhole() {
    drawWhole_ = true;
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

  // The display's picture at 4:3, scaled into the window; one of another shape (the text
  // screen) at the lines it takes there, its rows spread evenly over them. Only what changed
  // is drawn.
  void Present() {
    if (renderer_) {
      PresentThroughRenderer();
    } else {
      PresentOnSurface();
    }
    drawWhole_ = false;
  }

  void PresentThroughRenderer() {
    int outputWidth, outputHeight;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const Viewport viewport = ViewportIn(outputWidth, outputHeight);
    const LineRange changed = frame_.Update(machine::CurrentDisplay(), viewport.height);
    const int width = frame_.Width(), height = frame_.Height();
    if (!texture_ || textureWidth_ != width || textureHeight_ != height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   width, height);
      textureWidth_ = width;
      textureHeight_ = height;
      UploadLines({0, height});
    } else if (changed.end > changed.first) {
      UploadLines(changed);
    } else if (!drawWhole_) {
      return;  // the window shows the frame already
    }
    SDL_Rect target{viewport.x, viewport.y, viewport.width, viewport.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  void UploadLines(LineRange lines) {
    const SDL_Rect rect{0, lines.first, frame_.Width(), lines.end - lines.first};
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0) return;
    for (int y = lines.first; y < lines.end; ++y) {
      std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y - lines.first) * pitch,
                  frame_.Line(y), static_cast<size_t>(frame_.Width()) * sizeof(uint32_t));
    }
    SDL_UnlockTexture(texture_);
  }

  // Where a renderer would draw in software anyway, the frame goes straight into the window's
  // pixels, and only the lines that changed go to the window system.
  void PresentOnSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const Viewport viewport = ViewportIn(surface->w, surface->h);
    LineRange changed = frame_.Update(machine::CurrentDisplay(), viewport.height);
    // A new surface (the window resized) holds nothing yet; a viewport of another size or
    // place leaves pixels outside it that must go black.
    const bool whole = drawWhole_ || surface != surface_ || surface->w != surfaceWidth_ ||
                       surface->h != surfaceHeight_ || viewport.x != surfaceViewport_.x ||
                       viewport.y != surfaceViewport_.y ||
                       viewport.width != surfaceViewport_.width ||
                       viewport.height != surfaceViewport_.height;
    if (whole) {
      SDL_FillRect(surface, nullptr, 0);
      changed = {0, frame_.Height()};
      surface_ = surface;
      surfaceWidth_ = surface->w;
      surfaceHeight_ = surface->h;
      surfaceViewport_ = viewport;
    }
    const LineRange drawn = DrawScaled(frame_, changed, viewport,
                                       static_cast<uint32_t*>(surface->pixels),
                                       static_cast<size_t>(surface->pitch) / sizeof(uint32_t));
    if (whole) {
      SDL_UpdateWindowSurface(window_);
    } else if (drawn.end > drawn.first) {
      const SDL_Rect lines{viewport.x, viewport.y + drawn.first, viewport.width,
                           drawn.end - drawn.first};
      SDL_UpdateWindowSurfaceRects(window_, &lines, 1);
    }
  }

  static Viewport ViewportIn(int width, int height) {
    int canvasWidth, canvasHeight;
    CanvasSize(canvasWidth, canvasHeight);
    return FitCanvas(canvasWidth, ShownHeight(canvasWidth), width, height);
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;  // nullptr: the frame is drawn on the window's surface
  SDL_Texture* texture_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's surface as the last present drew it whole
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  Viewport surfaceViewport_;
  int xConnection_ = -1;  // the X server's events come on it; -1: not known
  int windowWidth_ = 0;  // as the events read so far have it
  int windowHeight_ = 0;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  ShownFrame frame_;  // what the texture holds
  bool titleMessage_ = false;
  uint64_t titleMessageEndMs_ = 0;
  std::unique_ptr<SpeakerRecording> recording_;  // Ctrl+F6 is recording
  std::unique_ptr<InputRecording> input_;        // --record or Ctrl+F7 is recording
  std::string inputPath_;
  std::function<std::string(const std::string&)> recordingHeader_;
  std::string recordingPath_;
  uint64_t refreshMicros_ = 0;
  uint64_t lastPresentMicros_ = 0;
  bool presented_ = false;
  bool needsPresent_ = true;
  bool drawWhole_ = true;  // the next present draws the whole window
  KeyboardInput keyboard_;
  uint16_t buttons_ = 0;
  uint16_t pressedThisPass_ = 0;  // buttons pressed since the pass began
  uint16_t releaseNextPass_ = 0;  // of those, the ones let go again
  std::unique_ptr<SpeakerSound> speaker_ = std::make_unique<SpeakerSound>();
  std::vector<machine::SpeakerChange> speakerChanges_;  // taken from the machine each pass
};

void SetWindowIcon(SDL_Window* window) {
  IconImage icon = WindowIcon();
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceFrom(const_cast<uint32_t*>(icon.argb), icon.width, icon.height, 32,
                               icon.width * 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

int DefaultScale() {
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 1;
  return LargestScale(kDesktopWidth, kDesktopHeight, bounds.w, bounds.h);
}

// Typed text comes through the window system's input method, which SDL opens in the locale of
// the environment and which makes only the characters of that locale's character set: with no
// locale (C, POSIX) or one that is not UTF-8, anything beyond ASCII would be lost. The
// character type then becomes C.UTF-8 (built into the C library), the other categories stay.
void UseUtf8CharacterType() {
  const char* chosen = setlocale(LC_CTYPE, "");
  const bool utf8 = chosen != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setlocale(LC_CTYPE, "C");
  if (utf8) return;
  // LC_ALL would outrank LC_CTYPE: what it said for every category moves to LANG, below both.
  if (const char* all = std::getenv("LC_ALL"); all != nullptr && *all != '\0') {
    setenv("LANG", all, 1);
    unsetenv("LC_ALL");
  }
  setenv("LC_CTYPE", "C.UTF-8", 1);
}

// A renderer with no graphics processor behind it (SDL's own, or OpenGL from Mesa's software
// rasterisers, as on a virtual X server) redraws the whole window at every present.
bool DrawsInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const GLubyte* (*)(GLenum);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const GLubyte* name = getString ? getString(GL_RENDERER) : nullptr;
  if (name == nullptr) return false;
  const std::string shown = reinterpret_cast<const char*>(name);
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (shown.find(software) != std::string::npos) return true;
  }
  return false;
}

// Whether the window system takes the window's pixels from us directly (X11's shared memory
// images), in the frame's pixel format; asked before the renderer goes, so the window keeps it
// if not.
bool DrawsOnSurface(SDL_Window* window) {
  // Otherwise SDL would give the surface a renderer of its own, the one the window leaves.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  return surface != nullptr && surface->format->format == SDL_PIXELFORMAT_RGB888;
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
  UseUtf8CharacterType();
  // The end signals are the machine's to catch, not SDL's to turn into a closed window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchXErrors();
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
  // A scale larger than the screen allows would open a window partly off it.
  int scale = options.scale > 0 ? std::min(options.scale, DefaultScale()) : DefaultScale();
  uint32_t flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kDesktopWidth * scale, kDesktopHeight * scale, flags);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (renderer && DrawsInSoftware(renderer) && DrawsOnSurface(window)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  } else if (!renderer) {
    error = SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  SetWindowIcon(window);
  // The system draws its own pointer; typed characters come as text, in the host's layout.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return std::make_unique<SdlWindow>(window, renderer, options);
}

}  // namespace frontend

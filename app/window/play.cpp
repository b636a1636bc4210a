// `expecting play`: the window, the frame loop on measured time, and the wiring of
// renderer, widgets, controls, sound, input script and screenshots.
//
// A frame, in order:
//   1. advance the clock by the measured time since the last frame, capped at 0.1 s
//      (not for frame 0), then run the input script's line for this frame
//   2. window events: quit, focus (losing it pauses a level, mutes the sound and is
//      the app's pause), fullscreen keys, mouse and fingers, keys, pad
//   3. the walk (or the car's pedals and steering) from the held keys, the pad and
//      the on-screen controls; the world's frame
//   4. sound: the mixer takes what plays now
//   5. the 3D view, then the widgets over it; screenshots that are due; swap
//   6. stop on quit, at --seconds or at the script's end; otherwise wait out the rest
//      of the frame's time
//
// The script is handed to its player in pieces, up to the line that the next
// line-anchored screenshot waits for: that screenshot is taken once the player has
// run everything before the line, and the rest follows on the next frame.
#include "app/window/play.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

#include "app/common.hpp"
#include "app/frame_driver.hpp"
#include "app/harness.hpp"
#include "app/window/car_controls.hpp"
#include "app/window/controls.hpp"
#include "app/window/device_script.hpp"
#include "app/window/game_input.hpp"
#include "app/window/mixer.hpp"
#include "app/window/quiet_stderr.hpp"
#include "app/window/scene_renderer.hpp"
#include "app/window/screenshot.hpp"
#include "app/window/touch_feed.hpp"
#include "app/window/ui_layer.hpp"
#include "app/window/window_settings.hpp"
#include "engine/audio/audio.hpp"
#include "engine/sdk/services.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace app {

namespace {

constexpr double kMaxFrameSeconds = 0.1;

struct Shot {
  double seconds = 0;
  int line = 0;  // > 0: just before this script line runs, not at a time
  std::string file;
};

bool parse_size(const std::string& s, int& w, int& h) {
  const size_t x = s.find('x');
  if (x == std::string::npos) return false;
  auto num = [](std::string_view t, int& v) {
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && v >= 64 && v <= 16384;
  };
  return num(std::string_view(s).substr(0, x), w) && num(std::string_view(s).substr(x + 1), h);
}

bool parse_shot(const std::string& s, Shot& out) {
  if (s.starts_with("line:")) {
    const size_t colon = s.find(':', 5);
    if (colon == std::string::npos || colon + 1 >= s.size()) return false;
    int n = 0;
    auto r = std::from_chars(s.data() + 5, s.data() + colon, n);
    if (r.ec != std::errc() || r.ptr != s.data() + colon || n < 1) return false;
    out = {0, n, s.substr(colon + 1)};
    return true;
  }
  const size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= s.size()) return false;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + colon, v);
  if (r.ec != std::errc() || r.ptr != s.data() + colon || !(v >= 0)) return false;
  out = {v, 0, s.substr(colon + 1)};
  return true;
}

// The window and its GL context, closed in reverse order of opening.
struct Window {
  SDL_Window* win = nullptr;
  SDL_GLContext gl = nullptr;
  bool imgui = false, imgui_sdl = false, imgui_gl = false;
  ~Window() {
    if (imgui_gl) ImGui_ImplOpenGL3_Shutdown();
    if (imgui_sdl) ImGui_ImplSDL2_Shutdown();
    if (imgui) ImGui::DestroyContext();
    if (gl) SDL_GL_DeleteContext(gl);
    if (win) SDL_DestroyWindow(win);
    SDL_Quit();
  }
};

struct FrameStats {
  std::vector<float> work_ms;  // frame start to after the swap, without the wait
  std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
  // The first frame (shaders, the font atlas, the scene's first upload) is given on
  // its own, so that the figures, the maximum above all, are those of play.
  void print(int w, int h) const {
    if (work_ms.empty()) return;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const size_t frames = work_ms.size();
    fmt::print(stderr, "play: {} frames at {}x{} in {:.1f} s ({:.1f} per second); the first frame's work {:.2f} ms",
               frames, w, h, wall, static_cast<double>(frames) / wall, work_ms[0]);
    if (frames < 2) {
      fmt::print(stderr, "\n");
      return;
    }
    std::vector<float> s(work_ms.begin() + 1, work_ms.end());
    std::sort(s.begin(), s.end());
    double sum = 0;
    for (float v : s) sum += v;
    auto at = [&](double q) {
      return s[std::min(s.size() - 1, static_cast<size_t>(q * static_cast<double>(s.size())))];
    };
    fmt::print(stderr, "; the others' ms: mean {:.2f}, median {:.2f}, 95% {:.2f}, max {:.2f}\n",
               sum / static_cast<double>(s.size()), at(0.5), at(0.95), s.back());
  }
};

}  // namespace

CLI::App* add_play_command(CLI::App& cli, PlayOptions& o, std::string& content_dir, std::string& data_dir,
                           std::string& config) {
  auto* c = cli.add_subcommand("play", "Play the game in a window");
  c->add_option("--content", content_dir, "Content directory")->capture_default_str();
  c->add_option("--data-dir", data_dir, "Where the saved progress is kept");
  c->add_option("--config", config, "Platform configuration file");
  c->add_option("--scene", o.scene, "Start in this scene instead of the boot scene");
  c->add_option("--set", o.sets, "Write a preference before the first frame (KEY=VALUE)");
  c->add_option(
      "--script", o.script,
      "Input script ('-' reads standard input); click goes through the screen, wait counts 60 frames a second");
  c->add_option("--seconds", o.seconds, "Quit after this many seconds of real time (a frame counts at most 0.1 s)");
  c->add_option("--screenshot", o.screenshots,
                "SECONDS:FILE: save the window as a PNG at that time, on the clock of --seconds; line:N:FILE: once "
                "every script line before line N has run, before line N (past the last line: at the script's end); "
                "may repeat");
  c->add_option("--size", o.size, "Window size WxH (default: the size it had when last closed, else 1280x720)");
  c->add_flag("--fullscreen", o.fullscreen,
              "Start fullscreen (F11 or Alt+Enter toggles; without it, as it was when last closed)");
  c->add_option("--trace", o.trace, "Write the trace here ('-' is standard output)");
  c->add_flag("--frame-stats", o.frame_stats, "Print frame-time figures on exit");
  c->add_flag("--verbose", o.verbose, "The game's debug log and SDL's messages on standard error too");
  c->add_option("--chain", o.chain, "The task chain the gameplay scene's zones are tagged for: first or second")
      ->capture_default_str();
  c->add_flag("--quit-after-script", o.quit_after_script,
              "Quit once the input script has run to its end (and its screenshots are taken)");
  c->add_option("--walk-by", o.walk_by,
                "keys or pad: the script's walk and drive steer through the keys or the virtual pad, as a player would")
      ->check(CLI::IsMember({"keys", "pad"}));
  return c;
}

int play_command(const PlayOptions& o) {
  int width = 1280, height = 720;
  if (!o.size.empty() && !parse_size(o.size, width, height)) {
    fmt::print(stderr, "--size {}: expected WxH, each 64 to 16384\n", o.size);
    return 2;
  }
  std::vector<Shot> shots, line_shots;
  for (const auto& s : o.screenshots) {
    Shot shot;
    if (!parse_shot(s, shot)) {
      fmt::print(stderr, "--screenshot {}: expected SECONDS:FILE or line:N:FILE\n", s);
      return 2;
    }
    (shot.line > 0 ? line_shots : shots).push_back(shot);
  }
  std::stable_sort(shots.begin(), shots.end(), [](const Shot& a, const Shot& b) { return a.seconds < b.seconds; });
  std::stable_sort(line_shots.begin(), line_shots.end(), [](const Shot& a, const Shot& b) { return a.line < b.line; });
  if ((!line_shots.empty() || o.quit_after_script || !o.walk_by.empty()) && o.script.empty()) {
    fmt::print(stderr, "--screenshot line:N, --quit-after-script and --walk-by need --script\n");
    return 2;
  }
  {
    std::string err;
    if (!check_seconds(o.seconds, err) || !check_chain(o.chain, err)) {
      fmt::print(stderr, "{}\n", err);
      return 2;
    }
  }

  const bool have_script = !o.script.empty();
  int read_status = 0;
  std::optional<std::vector<ScriptLine>> read = read_script(o.script, read_status);
  if (!read) return read_status;
  std::vector<ScriptLine> lines = std::move(*read);
  TraceOutput trace_out;
  if (!trace_out.open(o.trace)) return 2;
  eng::TraceWriter* trace = trace_out.writer();

  auto session = open_session(o.content_dir, o.data_dir, o.config, trace);
  if (!session) return 2;
  // The window as it was when the game last closed; --size and --fullscreen win.
  const std::filesystem::path settings_file = window::window_settings_file(o.data_dir);
  std::optional<window::WindowSettings> remembered;
  {
    std::string warning;
    remembered = window::load_window_settings(settings_file, warning);
    if (!warning.empty()) fmt::print(stderr, "play: {}\n", warning);
  }
  window::WindowSettings place;
  if (remembered) place = *remembered;
  if (!o.size.empty() || !remembered) place.width = width, place.height = height;
  if (o.fullscreen) place.fullscreen = true;
  eng::World& w = *session->world;
  // The window never waits for a service: answers come in the frame they are ready.
  w.module<eng::sdk::Services>().deterministic = false;
  // A person closes the ads; a scripted window run keeps the simulated viewer.
  if (!have_script) w.module<eng::sdk::Services>().config.ads.viewer.closes = false;
  w.app().chain = o.chain;
  for (const auto& kv : o.sets) {
    std::string err;
    if (!apply_set(kv, err)) {
      fmt::print(stderr, "{}\n", err);
      return 2;
    }
  }
  // The synthesizer needs the clips' descriptions; a faulty clip is left out and
  // sounds as silence, which is no reason to refuse to play.
  if (const auto clips = o.content_dir / "audio" / "clips.json"; std::filesystem::exists(clips)) {
    std::vector<std::string> faults;
    eng::AudioLibrary::instance().load_file(clips.string(), faults);
    for (const auto& f : faults) fmt::print(stderr, "play: {}\n", f);
  }

  Window win;
  // What SDL and the libraries under it say while they look for a display is held
  // back (unless --verbose): a missing display is said below in one line.
  window::QuietStderr quiet_video(!o.verbose);
  if (!o.verbose) SDL_LogSetOutputFunction(window::sdl_log_quietly, nullptr);
  // A window without the keyboard's focus gets no pad events, and a window on the
  // offscreen driver never has it: a scripted run, whose pad is the script's, takes
  // them all the same.
  if (have_script) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Without a game controller subsystem (no device access) the keyboard still plays.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0 &&
      SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    quiet_video.release();
    fmt::print(stderr, "play: cannot open a window: {}\n", SDL_GetError());
    return 2;
  }
  (void)quiet_video.release();
  // With no display SDL falls back to a driver that shows nothing. A game nobody can
  // see or stop would run for ever, so that needs asking for: SDL_VIDEODRIVER set, or
  // a run that ends by itself.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") &&
      !std::getenv("SDL_VIDEODRIVER") && !o.seconds && !o.quit_after_script) {
    fmt::print(stderr,
               "play: there is no display to show a window on (set SDL_VIDEODRIVER=offscreen and give --seconds to "
               "run without one, or use `expecting run`)\n");
    return 2;
  } else if (driver && !std::getenv("SDL_VIDEODRIVER") &&
             (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
    fmt::print(stderr, "play: no display: the window is drawn offscreen\n");
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (place.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int at_x = SDL_WINDOWPOS_CENTERED, at_y = SDL_WINDOWPOS_CENTERED;
  if (window::on_a_display(place)) at_x = *place.x, at_y = *place.y;
  win.win = SDL_CreateWindow("Expecting", at_x, at_y, place.width, place.height, flags);
  if (win.win) win.gl = SDL_GL_CreateContext(win.win);
  if (!win.win) {
    fmt::print(stderr, "play: cannot open a window: {}\n", SDL_GetError());
    return 2;
  }
  if (!win.gl) {
    fmt::print(stderr, "play: no OpenGL 3.3 core context: {}\n", SDL_GetError());
    return 2;
  }
  SDL_GL_MakeCurrent(win.win, win.gl);
  if (epoxy_gl_version() < 33) {
    fmt::print(stderr, "play: OpenGL {}.{} is too old: 3.3 is needed\n", epoxy_gl_version() / 10,
               epoxy_gl_version() % 10);
    return 2;
  }
  SDL_GL_SetSwapInterval(1);  // vsync where there is one; the loop paces itself as well

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  win.imgui = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // ImGui would write imgui.ini into the working directory
  io.LogFilename = nullptr;
  window::UiLayer ui;
  {
    std::string warning;
    ui.load_fonts(default_font_file().string(), warning);
    if (!warning.empty()) fmt::print(stderr, "play: {}\n", warning);
  }
  win.imgui_sdl = ImGui_ImplSDL2_InitForOpenGL(win.win, win.gl);
  win.imgui_gl = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!win.imgui_sdl || !win.imgui_gl) {
    fmt::print(stderr, "play: the ImGui backends did not start\n");
    return 2;
  }
  window::SceneRenderer scene;
  {
    std::string err;
    if (!scene.init(err)) {
      fmt::print(stderr, "play: {}\n", err);
      return 2;
    }
  }
  window::Mixer mixer;
  {
    // ALSA lists every place it looked for a card; the mixer's error says it in one line.
    window::QuietStderr quiet_audio(!o.verbose);
    std::string err;
    const bool opened = mixer.open(err);
    (void)quiet_audio.release();
    if (!opened) fmt::print(stderr, "play: {}; playing silently\n", err);
  }
  window::Controls controls;
  window::CarControls car_ui;
  window::TouchFeed touch;  // the fingers and mouse drags that scripts see (the showroom's swipes)
  // A press goes to the wheel or stick only where no panel lies over the car controls.
  auto car_down = [&](float x, float y, window::PointerId id) {
    const window::CarButtons car = window::car_buttons(w);
    return car.canvas && !ui.covered(x, y, car.canvas->id()) && car_ui.pointer_down(x, y, id);
  };
  w.set_url_opener([](std::string_view url) {
    if (SDL_OpenURL(std::string(url).c_str()) != 0)
      fmt::print(stderr, "play: cannot open {}: {}\n", url, SDL_GetError());
  });

  if (!boot(*session, o.scene)) return 2;

  std::unique_ptr<ScriptPlayer> player;
  size_t fed = 0;  // lines handed to the player
  size_t next_line_shot = 0;
  auto feed = [&] {
    const int stop = next_line_shot < line_shots.size() ? line_shots[next_line_shot].line : INT_MAX;
    while (fed < lines.size() && lines[fed].number < stop) player->push(std::move(lines[fed++]));
  };
  window::DeviceScript devices(win.win);
  if (have_script) {
    player = std::make_unique<ScriptPlayer>(w, std::vector<ScriptLine>{}, 60);
    player->set_click_router(
        [&](eng::GameObject& button, std::string& err) { return ui.click_button(w, button, err); });
    player->set_device_router([&](const ScriptLine& l, std::string& err) { return devices.run(l, err); });
    if (!o.walk_by.empty()) devices.walk_by(o.walk_by);
    feed();
  }

  int status = 0;
  bool unfocused = false;
  float held_scale = 0;  // the time scale to give back on return; 0: the window holds nothing
  size_t next_shot = 0;
  std::vector<unsigned char> pixels;
  FrameStats stats;
  if (o.frame_stats) stats.work_ms.reserve(1 << 16);
  using Clock = std::chrono::steady_clock;
  Clock::time_point prev = Clock::now();
  Clock::time_point deadline = prev;
  {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(win.win, &ww, &wh);
    ui.refresh(w, static_cast<float>(ww), static_cast<float>(wh));
  }
  // The window's events (quit, focus, fullscreen keys, mouse and fingers, keys, pad),
  // then the walk and the car from the held keys, the sticks and the on-screen
  // controls. Closing the window stops the run before the world's frame.
  std::vector<eng::ObjectId> selected;
  eng::ObjectId traced_focus;
  FunctionSource window_input([&](eng::World&) {
    devices.frame();
    controls.update_focus(w, ui);
    {
      const window::WalkPad pad = window::walk_pad(w);
      // In the car the walking pad would steer nothing: it is not shown. The car
      // controls of the steering mode: the scene's left/right buttons only in the
      // buttons mode, the wheel or tilt level of the others in their place.
      const bool in_car = window::driven_car(w) != nullptr;
      ui.set_stick(in_car ? nullptr : pad.pad, in_car ? nullptr : pad.knob);
      const window::CarButtons car = window::car_buttons(w);
      const int mode = eng::vehicle::mobile_steering();
      const bool other_mode = car.canvas && mode != eng::vehicle::kTouchButtons;
      ui.set_hidden({in_car && pad.pad ? pad.pad->id() : eng::ObjectId{},
                     other_mode && car.left ? car.left->game_object().id() : eng::ObjectId{},
                     other_mode && car.right ? car.right->game_object().id() : eng::ObjectId{}});
      int ww = 0, wh = 0;
      SDL_GetWindowSize(win.win, &ww, &wh);
      car_ui.refresh(car.canvas != nullptr, mode, static_cast<float>(ww), static_cast<float>(wh));
    }
    touch.begin_frame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      switch (e.type) {
        case SDL_QUIT:  // the close box, and SIGTERM / SIGINT, which SDL turns into this
          return InputSource::Verdict::Stop;
        case SDL_WINDOWEVENT: {
          // Away (another window has the keys, or this one is minimised): let go of
          // everything held, pause a level as its pause button does, silence; back:
          // the sound returns and the pause panel waits for the player.
          const auto ev = e.window.event;
          const bool away = ev == SDL_WINDOWEVENT_FOCUS_LOST || ev == SDL_WINDOWEVENT_MINIMIZED;
          const bool back = ev == SDL_WINDOWEVENT_FOCUS_GAINED ||
                            (ev == SDL_WINDOWEVENT_RESTORED && (SDL_GetWindowFlags(win.win) & SDL_WINDOW_INPUT_FOCUS));
          if (away && !unfocused) {
            unfocused = true;
            ui.cancel_pointers(w);  // the ups may never come
            car_ui.cancel();
            touch.cancel();
            controls.forget_keys();
            // A level's opening cut scene has no pause button: the window stops the
            // game clock itself, and starts it again on coming back (nothing to
            // dismiss: the cut scene goes on where it was, its skip button showing).
            if (!controls.pause_level(w, ui) && window::cut_scene_playing(w) && w.clock().time_scale() > 0) {
              held_scale = w.clock().time_scale();
              w.set_time_scale(0);
            }
            w.app_pause(true);
            mixer.set_muted(true);
            if (eng::TraceWriter* t = w.trace())
              t->begin("window").str("v", "away").boolean("muted", mixer.muted()).end();
          } else if (back && unfocused) {
            unfocused = false;
            // Unless something chose another speed meanwhile.
            if (held_scale > 0 && w.clock().time_scale() == 0) w.set_time_scale(held_scale);
            held_scale = 0;
            w.app_pause(false);
            mixer.set_muted(false);
            if (eng::TraceWriter* t = w.trace())
              t->begin("window").str("v", "back").boolean("muted", mixer.muted()).end();
          }
          break;
        }
        // A touch comes as finger events and again as a mouse made up from the first
        // finger: the fingers are taken, the made-up mouse is not.
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            touch.down(window::kMouse, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          if (e.button.which != SDL_TOUCH_MOUSEID) controls.pointer_used();
          if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
              !car_down(static_cast<float>(e.button.x), static_cast<float>(e.button.y), window::kMouse))
            ui.pointer_down(w, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) touch.up(window::kMouse);
          if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
              !car_ui.pointer_up(static_cast<float>(e.button.x), static_cast<float>(e.button.y), window::kMouse))
            ui.pointer_up(w, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID)
            touch.move(window::kMouse, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
          if (e.motion.which != SDL_TOUCH_MOUSEID &&
              !car_ui.pointer_move(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), window::kMouse))
            ui.pointer_move(w, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          int ww = 0, wh = 0;  // finger places are fractions of the window
          SDL_GetWindowSize(win.win, &ww, &wh);
          const float x = e.tfinger.x * static_cast<float>(ww), y = e.tfinger.y * static_cast<float>(wh);
          const window::PointerId id = e.tfinger.fingerId;
          if (e.type == SDL_FINGERDOWN) {
            touch.down(id, x, y);
            controls.pointer_used();
            if (!car_down(x, y, id)) ui.pointer_down(w, x, y, id);
          } else if (e.type == SDL_FINGERUP) {
            touch.up(id);
            if (!car_ui.pointer_up(x, y, id)) ui.pointer_up(w, x, y, id);
          } else {
            touch.move(id, x, y);
            if (!car_ui.pointer_move(x, y, id)) ui.pointer_move(w, x, y, id);
          }
          break;
        }
        case SDL_KEYDOWN: {
          const auto sc = e.key.keysym.scancode;
          const bool alt_enter = sc == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT);
          if ((sc == SDL_SCANCODE_F11 || alt_enter) && !e.key.repeat) {
            const bool full = SDL_GetWindowFlags(win.win) & SDL_WINDOW_FULLSCREEN;
            SDL_SetWindowFullscreen(win.win, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
          }
          controls.handle(e, w, ui);
          break;
        }
        default:
          controls.handle(e, w, ui);
          break;
      }
    }
    {
      int ww = 0, fw = 0, h = 0;
      SDL_GetWindowSize(win.win, &ww, &h);
      SDL_GL_GetDrawableSize(win.win, &fw, &h);
      touch.publish(w.module<eng::Touches>(), ww > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1.0f);
    }
    car_ui.update(w.clock().unscaled_delta_time());
    controls.apply(w, ui.stick(), car_ui.input());
    // The trace says where the keys' focus goes (the window's own event kind).
    if (eng::TraceWriter* t = w.trace(); t && controls.focus().focused() != traced_focus) {
      traced_focus = controls.focus().focused();
      const eng::GameObject* o = w.get(traced_focus);
      t->begin("focus").str("obj", o ? o->path() : std::string()).end();
    }
    return InputSource::Verdict::Go;
  });
  // The script's line first, then the window's input; the time limit is the
  // driver's, the end of the script (with its screenshots) is decided here.
  FrameDriver driver(w, {o.seconds, false});
  std::optional<ScriptSource> script;
  if (player) driver.add(script.emplace(*player));
  driver.add(window_input);
  driver.watch(&trace_out);
  for (;;) {
    window::note_windowed_place(win.win, place);
    const Clock::time_point start = Clock::now();
    const FrameDriver::Outcome out =
        driver.step(std::min(std::chrono::duration<double>(start - prev).count(), kMaxFrameSeconds));
    prev = start;
    if (out == FrameDriver::Outcome::Failed) {
      fmt::print(stderr, "{}: {}\n", o.script == "-" ? "<stdin>" : o.script, player->error());
      status = 1;
      break;
    }
    if (out == FrameDriver::Outcome::Stopped) {  // the window was closed
      w.quit();
      break;
    }
    if (out == FrameDriver::Outcome::TraceFailed) break;
    mixer.update(w);

    int ww = 0, wh = 0, fw = 0, fh = 0;
    SDL_GetWindowSize(win.win, &ww, &wh);
    SDL_GL_GetDrawableSize(win.win, &fw, &fh);
    scene.draw(w, fw, fh);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ui.refresh(w, static_cast<float>(ww), static_cast<float>(wh));
    {
      // The steering mode in use shows on the buttons that choose it; the focus ring
      // shows once the keys or the pad are in use.
      selected.clear();
      const int mode = eng::vehicle::mobile_steering();
      for (const window::UiWidget& wd : ui.widgets())
        if (wd.button && window::steering_choice(*wd.button) == mode) selected.push_back(wd.obj->id());
      ui.set_selected(selected);
      ui.set_focus(controls.shown_focus());
    }
    {
      // The wheel or stick goes with the mission's car controls: a panel over them
      // (the fade, the pause panel) covers it too.
      const window::CarButtons car = window::car_buttons(w);
      struct Overlay {
        const window::CarControls* ui;
        float steer;
      } overlay{&car_ui, controls.car_steer()};
      ui.draw(
          *ImGui::GetBackgroundDrawList(), w.clock().frame(), car.canvas ? car.canvas->id() : eng::ObjectId{},
          [](ImDrawList& dl, const void* p) {
            const auto* o = static_cast<const Overlay*>(p);
            o->ui->draw(dl, o->steer);
          },
          &overlay);
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    while (next_shot < shots.size() && w.clock().real_time() + 1e-9 >= shots[next_shot].seconds) {
      std::string err;
      if (!window::write_screenshot(shots[next_shot].file, fw, fh, pixels, err)) fmt::print(stderr, "play: {}\n", err);
      ++next_shot;
    }
    // Everything fed to the player has run: the screenshots waiting for the next line
    // are due, then the lines up to the next such screenshot go to the player.
    if (player && player->idle()) {
      const int next_line = fed < lines.size() ? lines[fed].number : INT_MAX;
      for (; next_line_shot < line_shots.size() && line_shots[next_line_shot].line <= next_line; ++next_line_shot) {
        std::string err;
        if (!window::write_screenshot(line_shots[next_line_shot].file, fw, fh, pixels, err))
          fmt::print(stderr, "play: {}\n", err);
      }
      feed();
    }
    SDL_GL_SwapWindow(win.win);
    if (o.frame_stats) {
      glFinish();  // count the rendering too, which a software GL may still be doing
      stats.work_ms.push_back(
          static_cast<float>(std::chrono::duration<double, std::milli>(Clock::now() - start).count()));
    }

    if (out == FrameDriver::Outcome::Quit) break;
    if (o.quit_after_script && player && player->idle() && fed == lines.size() && next_line_shot == line_shots.size()) {
      w.quit();
      break;
    }
    if (out == FrameDriver::Outcome::TimeUp) {
      w.quit();
      break;
    }
    // Pace the loop where the swap does not wait for the display (no vsync, an
    // offscreen or virtual screen): the game's target rate, else 60. Deadlines follow
    // each other so that sleeping a little long does not slow the rate; a frame that
    // overran them starts the count again. The period is a frame a second short so
    // that, where vsync does pace the swap at that rate, the sleep never makes the
    // loop miss a refresh.
    const int fps = w.clock().target_fps() > 0 ? w.clock().target_fps() : 60;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / (fps + 1)));
    deadline = std::max(deadline + period, Clock::now() - period);
    std::this_thread::sleep_until(deadline);
  }
  for (; next_shot < shots.size(); ++next_shot)
    fmt::print(stderr, "play: no screenshot {}: the game stopped at {:.2f} s, before {:.2f} s\n", shots[next_shot].file,
               w.clock().real_time(), shots[next_shot].seconds);
  for (; next_line_shot < line_shots.size(); ++next_line_shot)
    fmt::print(stderr, "play: no screenshot {}: the game stopped before script line {} was reached\n",
               line_shots[next_line_shot].file, line_shots[next_line_shot].line);
  session->prefs->persist_before_exit();
  window::note_windowed_place(win.win, place);
  place.fullscreen = SDL_GetWindowFlags(win.win) & SDL_WINDOW_FULLSCREEN;
  if (!remembered || *remembered != place) {
    std::string err;
    if (!window::save_window_settings(settings_file, place, err)) fmt::print(stderr, "play: {}\n", err);
  }
  if (o.frame_stats) {
    int fw = 0, fh = 0;
    SDL_GL_GetDrawableSize(win.win, &fw, &fh);
    stats.print(fw, fh);
  }
  mixer.close();
  controls.close();
  w.set_trace(nullptr);  // the world outlives the trace's close
  if (!trace_out.close()) status = 2;
  return status;
}

}  // namespace app

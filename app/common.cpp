/*
 * Supplies what the commands share around a run: choosing a data directory, reading the
 * configuration, building and booting a session, reading an input script, writing the trace and
 * setting preferences. open_session makes the world that boot then loads a scene into. The trace
 * writer passed to open_session is kept by that world, so a TraceOutput has to stay open for as
 * long as the world may write events. Failures are printed or returned as text, and callers turn
 * them into an exit status.
 */
#include "app/common.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/jsonc.hpp"
#include "engine/prefs/prefs.hpp"

namespace app {

// An empty variable counts as unset and the search moves on. With neither variable set the result
// is relative to the working directory. HOME=/srv/u alone gives /srv/u/.local/share/expecting.
std::filesystem::path default_data_dir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "expecting";
  if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/expecting";
  return ".expecting";
}

// Members are applied to `out` in file order as they are read, so a failure leaves the earlier
// ones already set; a caller that gets false should drop `out`. Members the file leaves out keep
// the value `out` came in with.
bool load_config(const std::filesystem::path& file, PlatformConfig& out, std::string& error) {
  eng::jsonc::Value doc;
  try {
    doc = eng::jsonc::parse_file(file);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  std::string name = file.string();
  if (!doc.is_object()) {
    error = fmt::format("{}:{}: the configuration must be an object", name, doc.line);
    return false;
  }
  for (const auto& m : doc.members()) {
    const eng::jsonc::Value& v = m.value;
    // Returns false itself, so that a failed check can report the fault with its line and leave
    // load_config in one statement.
    auto bad = [&](const char* what) {
      error = fmt::format("{}:{}: \"{}\" must be {}", name, v.line, m.key, what);
      return false;
    };
    if (m.key == "platform") {
      if (!v.is_string() || (v.as_string() != "desktop" && v.as_string() != "android"))
        return bad("\"desktop\" or \"android\"");
      out.platform = v.as_string();
    } else if (m.key == "identifier") {
      if (!v.is_string()) return bad("a string");
      out.identifier = v.as_string();
    } else if (m.key == "scene_load_seconds") {
      if (!v.is_number() || v.as_number() < 0) return bad("a number of seconds, 0 or more");
      out.scene_load_seconds = v.as_number();
    } else {
      // The service stand-ins read their own members; others are left for later layers.
      if (eng::sdk::read_config_member(m.key, v, name, out.services, error) == eng::sdk::MemberResult::Error)
        return false;
    }
  }
  return true;
}

// Returns null, with the reason printed, when the configuration or the content is faulty. A log
// file that cannot be opened is only reported and the session goes on. `scratch_store` turns off
// syncing to disk for both the preferences and the services, as autoplay asks when its data
// directory is temporary.
std::unique_ptr<Session> open_session(const std::filesystem::path& content_dir, const std::filesystem::path& data_dir,
                                      const std::optional<std::filesystem::path>& config_file, eng::TraceWriter* trace,
                                      bool scratch_store) {
  auto s = std::make_unique<Session>();
  if (config_file) {
    std::string err;
    if (!load_config(*config_file, s->config, err)) {
      fmt::print(stderr, "{}\n", err);
      return nullptr;
    }
  }
  // Every scene is validated before the first frame: a fault is reported with its
  // file and line now, not found by a player half-way through a level.
  std::vector<std::string> faults;
  s->content = eng::ContentLibrary::open(content_dir, faults);
  if (s->content && faults.empty()) faults = s->content->check();
  if (!s->content || !faults.empty()) {
    for (const auto& f : faults) fmt::print(stderr, "{}\n", f);
    return nullptr;
  }
  {
    // The game's debug log goes to the data directory too: a player's report can
    // carry it, and standard error keeps to the errors.
    std::string err;
    if (!eng::open_log_file(data_dir, err)) fmt::print(stderr, "{}\n", err);
    // The world is looked up at each call, not captured, so the clock reads 0 while there is no
    // current world.
    eng::set_log_clock([] {
      const eng::World* w = eng::World::current();
      return w ? w->clock().real_time() : 0.0;
    });
  }
  s->world = std::make_unique<eng::World>();
  s->world->set_trace(trace);  // before the store, which may have something to log
  // Retries of a store in trouble are paced on the world's real clock, so that a
  // headless run retries on frame time and stays reproducible.
  eng::PrefStore::Options store_options;
  // This clock holds a plain pointer to the world, and the world is given a plain pointer to the
  // store below, so neither may call on the other once that one is destroyed.
  store_options.clock = [w = s->world.get()] { return w->clock().real_time(); };
  store_options.sync_to_disk = !scratch_store;
  s->prefs = std::make_unique<eng::PrefStore>(eng::PrefStore::open(
      data_dir,
      [](bool error, const std::string& line) {
        eng::log_line(error ? eng::LogLevel::Fault : eng::LogLevel::Info, line);
      },
      std::move(store_options)));
  s->world->set_prefs(s->prefs.get());
  s->world->set_scene_source(s->content.get());
  s->world->set_load_seconds(s->config.scene_load_seconds);
  s->world->app().platform = s->config.platform;
  s->world->app().identifier = s->config.identifier;
  auto& services = s->world->module<eng::sdk::Services>();
  services.config = s->config.services;
  services.data_dir = data_dir;
  services.sync_to_disk = !scratch_store;
  services.start_watchdog();
  return s;
}

// An empty name loads the content's first scene. A named scene is checked against the build's list
// first, so that a mistyped name is answered with the valid ones, and only this path runs
// build_keep_alive before loading.
bool boot(Session& s, const std::string& scene) {
  std::string err;
  if (scene.empty()) return s.world->load_scene_now(s.content->first_scene(), &err);
  if (!s.content->has_scene(scene)) {
    fmt::print(stderr, "unknown scene \"{}\"; the build has: {}\n", scene, fmt::join(s.content->scenes(), ", "));
    return false;
  }
  s.content->build_keep_alive(*s.world);
  return s.world->load_scene_now(scene, &err);
}

std::string run_summary(const char* command, eng::World& w, const eng::TraceWriter* trace) {
  const std::string& scene = w.active_scene();
  std::string s =
      fmt::format("{}: reached {} at {:.1f} s", command, scene.empty() ? "no scene" : scene, w.clock().real_time());
  if (trace)
    s += fmt::format(", {} events", trace->events());
  else
    s += fmt::format(", frame {}", w.clock().frame());
  return s;
}

// An empty path gives an empty script, and "-" reads standard input. `status` is written only on
// failure: 2 when the script cannot be read, 1 when it does not parse.
std::optional<std::vector<ScriptLine>> read_script(const std::string& path, int& status, int fps) {
  if (path.empty()) return std::vector<ScriptLine>{};
  std::string text;
  std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  int err = f ? 0 : errno;
  if (f) {
    char buf[1 << 14];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // A directory opens and fails here, with EISDIR.
    if (std::ferror(f)) err = errno;
    if (f != stdin) std::fclose(f);
  }
  if (err != 0) {
    fmt::print(stderr, "{}: cannot read the input script: {}\n", path == "-" ? "<stdin>" : path, std::strerror(err));
    status = 2;
    return std::nullopt;
  }
  std::vector<std::string> errors;
  std::vector<ScriptLine> lines = parse_script(text, errors, fps);
  if (!errors.empty()) {
    for (const auto& e : errors) fmt::print(stderr, "{}: {}\n", path == "-" ? "<stdin>" : path, e);
    status = 1;
    return std::nullopt;
  }
  return lines;
}

// The file under the trace's stdio stream. It writes whole lines only, so that what
// is on the disk at any moment (a run killed outright included) ends with a line end.
struct TraceOutput::Sink {
  int fd = -1;
  int error = 0;      // the first failed write's errno
  std::string tail;   // bytes after the last line end, not written yet
  off_t written = 0;  // the file's length: whole lines only

  // write() may take fewer bytes than asked, so the loop goes on from where it stopped: if 60 of
  // 100 are taken, the next call offers the other 40. An interrupted call is repeated. A result of
  // 0 is recorded as EIO, since retrying it could loop forever.
  bool write_all(const char* p, size_t n) {
    while (n > 0) {
      const ssize_t k = ::write(fd, p, n);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        error = k < 0 ? errno : EIO;
        return false;
      }
      p += k;
      n -= static_cast<size_t>(k);
    }
    return true;
  }
  // Writes the tail and then buf[0, n), which ends with a line end. A write cut short
  // (a full disk) is taken back to the last whole line.
  bool write_lines(const char* buf, size_t n) {
    if (error != 0) return false;
    // `written` moves only after both writes succeed. With written 100, a tail of 5 and n of 20,
    // `end` is 125, and a failure cuts the file back to 100. The descriptor's offset is not moved
    // back, so the recorded error has to keep blocking later writes, or they would leave a gap.
    const off_t end = written + static_cast<off_t>(tail.size() + n);
    if ((!tail.empty() && !write_all(tail.data(), tail.size())) || !write_all(buf, n)) {
      if (::ftruncate(fd, written) != 0) {
        // The write's reason stands; the file keeps what the disk took.
      }
      return false;
    }
    tail.clear();
    written = end;
    return true;
  }
  // The stream's write hook, whose buffer may end in mid-line. "ab\ncd" puts "ab\n" in the file
  // and keeps "cd"; a following "e\n" then writes "cde\n". The full size is returned because the
  // kept tail counts as accepted, while 0 tells stdio that the write failed.
  static ssize_t write(void* cookie, const char* buf, size_t size) {
    auto* s = static_cast<Sink*>(cookie);
    if (s->error != 0) return 0;
    const char* last = static_cast<const char*>(memrchr(buf, '\n', size));
    const size_t whole = last ? static_cast<size_t>(last - buf) + 1 : 0;
    if (whole > 0 && !s->write_lines(buf, whole)) return 0;
    s->tail.append(buf + whole, size - whole);
    return static_cast<ssize_t>(size);
  }
  static int close(void* cookie) {
    auto* s = static_cast<Sink*>(cookie);
    // A tail at the close is a line the writer left without its end: written as is.
    if (!s->tail.empty() && s->error == 0) s->write_lines("", 0);
    // The descriptor is closed even after a failed write, but an error from closing never replaces
    // the earlier one.
    if (::close(s->fd) != 0 && s->error == 0) s->error = errno;
    s->fd = -1;
    return s->error == 0 ? 0 : EOF;
  }
};

TraceOutput::TraceOutput() = default;

// An empty path means no trace is wanted: it succeeds without making a file or a writer. An
// existing file at the path is emptied.
bool TraceOutput::open(const std::string& path) {
  if (path.empty()) return true;
  path_ = path;
  if (path == "-") {
    file_ = stdout;
  } else {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd < 0 || (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))) {
      const int err = fd < 0 ? errno : EISDIR;
      if (fd >= 0) ::close(fd);
      fmt::print(stderr, "{}: cannot write the trace: {}\n", path, std::strerror(err));
      return false;
    }
    sink_ = std::make_unique<Sink>();
    sink_->fd = fd;
    sink_->tail.reserve(4096);
    // The stream keeps a raw pointer to the sink, so the sink must outlive it. Once this succeeds,
    // fclose closes the descriptor through Sink::close; only on failure is it closed here.
    file_ = fopencookie(sink_.get(), "w", cookie_io_functions_t{nullptr, &Sink::write, nullptr, &Sink::close});
    if (!file_) {
      fmt::print(stderr, "{}: cannot write the trace: {}\n", path, std::strerror(errno));
      ::close(fd);
      return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  }
  writer_ = std::make_unique<eng::TraceWriter>(file_);
  return true;
}

// Reads false again once close() has cleared file_; from then on the failure is carried by
// close()'s result.
bool TraceOutput::failed() const { return file_ && (std::ferror(file_) || (sink_ && sink_->error != 0)); }

// The order matters: the writer flushes into the stream, the stream into the sink, and fclose
// makes the sink write its tail. Standard output is flushed but left open. A repeated call prints
// nothing and gives the first call's result again.
bool TraceOutput::close() {
  if (!file_) return !reported_;
  writer_.reset();  // flushes
  int err = 0;
  if (std::fflush(file_) != 0) err = errno;
  if (file_ != stdout) {
    if (std::fclose(file_) != 0 && err == 0) err = errno;
  } else if (std::ferror(file_) && err == 0) {
    // The stream's error flag may come from an earlier write whose errno is long gone, so a
    // general code stands in for it.
    err = EIO;
  }
  // Read after fclose, which can still fail in the sink. The sink's errno is the first cause, so
  // it replaces whatever stdio reported.
  if (sink_ && sink_->error != 0) err = sink_->error;
  file_ = nullptr;
  if (err != 0) {
    fmt::print(stderr, "{}: the trace could not be written: {}\n", path_ == "-" ? "<stdout>" : path_,
               std::strerror(err));
    reported_ = true;
    return false;
  }
  return true;
}

TraceOutput::~TraceOutput() { close(); }

// Splits at the first '=', so A=b=c has the key A and the value b=c. An empty key is refused here,
// an empty value by set_pref. `what` replaces the "--set ..." prefix of messages when given.
bool apply_set(const std::string& kv, std::string& error, std::string_view what) {
  const std::string named = what.empty() ? fmt::format("--set {}", kv) : std::string(what);
  size_t eq = kv.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = fmt::format("{}: expected KEY=VALUE", named);
    return false;
  }
  return set_pref(kv.substr(0, eq), kv.substr(eq + 1), error, named);
}

// The decimal point alone picks the type: 3 is stored as an integer and 3.0 as a float, while 1e3
// is refused because the integer parse stops at the e. The whole text must be consumed, so 12x
// fails too, as does 2147483648, which is out of range.
bool set_pref(const std::string& key, const std::string& val, std::string& error, std::string_view what) {
  const char* b = val.data();
  const char* e = b + val.size();
  if (val.find('.') == std::string::npos) {
    int v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) {
      error = fmt::format("{}: {} is not a 32-bit integer (write a decimal point for a float)", what, val);
      return false;
    }
    eng::prefs::set_int(key, v);
  } else {
    float v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) {
      error = fmt::format("{}: {} is not a number", what, val);
      return false;
    }
    eng::prefs::set_float(key, v);
  }
  return true;
}

}  // namespace app

namespace app {

// A given directory is taken as it is and never removed. `temporary_` is set only after mkdtemp
// has succeeded, so the destructor deletes nothing but a directory made here.
bool DataDir::open(const std::optional<std::filesystem::path>& given, const char* command) {
  if (given) {
    path_ = *given;
    return true;
  }
  std::error_code ec;
  std::string tmpl = (std::filesystem::temp_directory_path(ec) / fmt::format("expecting-{}-XXXXXX", command)).string();
  // mkdtemp replaces the X's inside `tmpl` itself, which is why it gets the writable buffer and
  // why `tmpl` is the real path afterwards.
  if (ec || !mkdtemp(tmpl.data())) {
    fmt::print(stderr, "{}: cannot make a temporary data directory: {}\n", command,
               std::strerror(ec ? ec.value() : errno));
    return false;
  }
  path_ = tmpl;
  temporary_ = true;
  fmt::print(stderr,
             "{}: the saved progress is kept in a fresh directory, {}, removed at the end (--data-dir keeps it)\n",
             command, path_.string());
  return true;
}

// Users of the directory, such as an open session, should be gone before this runs. The error_code
// overload keeps a failed removal from throwing out of the destructor.
DataDir::~DataDir() {
  if (!temporary_) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool check_chain(const std::string& chain, std::string& error) {
  if (chain == "first" || chain == "second") return true;
  error = fmt::format("--chain {}: expected first or second", chain);
  return false;
}

// An absent value passes. The finite test is needed beside the comparison because infinity is also
// >= 0.
bool check_seconds(const std::optional<double>& seconds, std::string& error) {
  if (!seconds || (std::isfinite(*seconds) && *seconds >= 0)) return true;
  error = fmt::format("--seconds {}: expected a finite number of seconds, 0 or more", *seconds);
  return false;
}

}  // namespace app

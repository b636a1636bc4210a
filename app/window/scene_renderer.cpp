#include "app/window/scene_renderer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <numbers>

namespace app::window {

namespace {

// Unit meshes: a box of side 1, a sphere of diameter 1, a cylinder 1 wide and 1 tall,
// a 1 x 1 plane in x-z, all centred on the origin. The capsule is a sphere of
// diameter 1 cut at its equator; each vertex carries which half it belongs to
// (+1 top, -1 bottom) and the shader pushes the halves apart by half the body's
// length, so one mesh draws every capsule without squashing its caps.
struct Vertex {
  float px, py, pz;
  float nx, ny, nz;
  float stretch;
};

struct MeshData {
  std::vector<Vertex> v;
  std::vector<GLuint> i;
  void quad(GLuint a, GLuint b, GLuint c, GLuint d) { i.insert(i.end(), {a, b, c, a, c, d}); }
};

constexpr float kPi = std::numbers::pi_v<float>;

MeshData make_box() {
  MeshData m;
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& f : n) {
    glm::vec3 normal(f[0], f[1], f[2]);
    glm::vec3 u = std::abs(normal.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 w = glm::cross(normal, u);
    auto base = static_cast<GLuint>(m.v.size());
    for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      glm::vec3 p = 0.5f * (normal + static_cast<float>(a) * u + static_cast<float>(b) * w);
      m.v.push_back({p.x, p.y, p.z, normal.x, normal.y, normal.z, 0});
    }
    m.quad(base, base + 1, base + 2, base + 3);
  }
  return m;
}

// Latitude rings from the north pole to the south; `split` duplicates the equator
// so that the capsule's halves can move apart.
MeshData make_sphere(bool split) {
  constexpr int kRings = 16, kSegments = 32;
  MeshData m;
  std::vector<std::pair<float, float>> rings;  // (latitude angle, stretch)
  for (int r = 0; r <= kRings; ++r) {
    float theta = kPi * static_cast<float>(r) / kRings;
    float s = split ? (r < kRings / 2 ? 1.f : -1.f) : 0.f;
    if (split && r == kRings / 2) rings.push_back({theta, 1.f});
    rings.push_back({theta, s});
  }
  for (auto [theta, s] : rings) {
    for (int k = 0; k <= kSegments; ++k) {
      float phi = 2 * kPi * static_cast<float>(k) / kSegments;
      glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      m.v.push_back({0.5f * n.x, 0.5f * n.y, 0.5f * n.z, n.x, n.y, n.z, s});
    }
  }
  const auto row = static_cast<GLuint>(kSegments + 1);
  for (GLuint r = 0; r + 1 < rings.size(); ++r)
    for (GLuint k = 0; k < static_cast<GLuint>(kSegments); ++k)
      m.quad(r * row + k, r * row + k + 1, (r + 1) * row + k + 1, (r + 1) * row + k);
  return m;
}

MeshData make_cylinder() {
  constexpr int kSegments = 32;
  MeshData m;
  for (float y : {0.5f, -0.5f}) {
    for (int k = 0; k <= kSegments; ++k) {
      float phi = 2 * kPi * static_cast<float>(k) / kSegments;
      float x = std::cos(phi), z = std::sin(phi);
      m.v.push_back({0.5f * x, y, 0.5f * z, x, 0, z, 0});
    }
  }
  const auto row = static_cast<GLuint>(kSegments + 1);
  for (GLuint k = 0; k < static_cast<GLuint>(kSegments); ++k) m.quad(k, k + 1, row + k + 1, row + k);
  for (float y : {0.5f, -0.5f}) {
    auto centre = static_cast<GLuint>(m.v.size());
    float ny = y > 0 ? 1.f : -1.f;
    m.v.push_back({0, y, 0, 0, ny, 0, 0});
    for (int k = 0; k <= kSegments; ++k) {
      float phi = 2 * kPi * static_cast<float>(k) / kSegments;
      m.v.push_back({0.5f * std::cos(phi), y, 0.5f * std::sin(phi), 0, ny, 0, 0});
    }
    for (GLuint k = 0; k < static_cast<GLuint>(kSegments); ++k)
      m.i.insert(m.i.end(), {centre, centre + 1 + k, centre + 2 + k});
  }
  return m;
}

MeshData make_plane() {
  MeshData m;
  for (auto [x, z] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
    m.v.push_back({x, 0, z, 0, 1, 0, 0});
  m.quad(0, 1, 2, 3);
  return m;
}

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in float a_stretch;
uniform mat4 u_view_proj;
uniform mat4 u_model;
uniform mat3 u_normal;
uniform vec3 u_scale;
uniform float u_stretch;
out vec3 v_normal;
out vec3 v_world;
void main() {
  vec3 p = a_pos * u_scale + vec3(0.0, a_stretch * u_stretch, 0.0);
  vec4 w = u_model * vec4(p, 1.0);
  v_world = w.xyz;
  v_normal = u_normal * a_normal;
  gl_Position = u_view_proj * w;
}
)";

// Lambert light from one direction, a sky/ground ambient, and a haze toward the
// clear colour in the distance so that a large ground plane does not end in a hard line.
const char* kFragmentShader = R"(#version 330 core
in vec3 v_normal;
in vec3 v_world;
uniform vec4 u_color;
uniform vec3 u_light_dir;
uniform vec3 u_eye;
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;
out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  float diffuse = max(dot(n, -u_light_dir), 0.0);
  vec3 ambient = mix(vec3(0.30, 0.28, 0.26), vec3(0.42, 0.45, 0.50), n.y * 0.5 + 0.5);
  vec3 c = u_color.rgb * (ambient + vec3(0.75, 0.72, 0.68) * diffuse);
  float d = length(v_world - u_eye);
  float fog = clamp((d - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 1e-3), 0.0, 1.0);
  o_color = vec4(mix(c, u_fog_color, fog * 0.85), u_color.a);
}
)";

GLuint compile(GLenum kind, const char* src, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = fmt::format("the {} shader does not compile: {}", kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

SceneRenderer::~SceneRenderer() {
  for (Mesh& m : meshes_) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
  }
  if (program_) glDeleteProgram(program_);
}

bool SceneRenderer::init(std::string& error) {
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
  if (!vs) return false;
  GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    error = fmt::format("the scene shaders do not link: {}", log);
    return false;
  }
  u_view_proj_ = glGetUniformLocation(program_, "u_view_proj");
  u_model_ = glGetUniformLocation(program_, "u_model");
  u_normal_ = glGetUniformLocation(program_, "u_normal");
  u_scale_ = glGetUniformLocation(program_, "u_scale");
  u_stretch_ = glGetUniformLocation(program_, "u_stretch");
  u_color_ = glGetUniformLocation(program_, "u_color");
  u_light_dir_ = glGetUniformLocation(program_, "u_light_dir");
  u_eye_ = glGetUniformLocation(program_, "u_eye");
  u_fog_color_ = glGetUniformLocation(program_, "u_fog_color");
  u_fog_range_ = glGetUniformLocation(program_, "u_fog_range");

  const MeshData data[5] = {make_box(), make_sphere(false), make_sphere(true), make_cylinder(), make_plane()};
  static_assert(static_cast<int>(eng::Primitive::Box) == 0 && static_cast<int>(eng::Primitive::Sphere) == 1 &&
                static_cast<int>(eng::Primitive::Capsule) == 2 && static_cast<int>(eng::Primitive::Cylinder) == 3 &&
                static_cast<int>(eng::Primitive::Plane) == 4);
  for (int k = 0; k < 5; ++k) {
    Mesh& m = meshes_[k];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data[k].v.size() * sizeof(Vertex)), data[k].v.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data[k].i.size() * sizeof(GLuint)), data[k].i.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, stretch)));
    m.count = static_cast<GLsizei>(data[k].i.size());
  }
  glBindVertexArray(0);
  return true;
}

void SceneRenderer::push(const Item& it) { (it.color.a < 1 ? blended_ : opaque_).push_back(it); }

void SceneRenderer::collect(eng::World& w, const glm::vec3& eye, const glm::mat4& view_proj) {
  opaque_.clear();
  blended_.clear();
  faded_.clear();
  faded_figures_.clear();
  stack_.clear();
  // World matrices top-down along the walk, instead of each object climbing its parents.
  for (auto it = w.roots().rbegin(); it != w.roots().rend(); ++it) stack_.push_back({*it, glm::mat4(1), nullptr});
  while (!stack_.empty()) {
    Visit v = stack_.back();
    stack_.pop_back();
    eng::GameObject& o = *v.obj;
    if (o.destroy_pending() || !o.active_in_hierarchy()) continue;
    const eng::Transform& t = o.transform();
    glm::mat4 model = glm::translate(v.parent, t.local_position()) * glm::mat4_cast(t.local_rotation()) *
                      glm::scale(glm::mat4(1), t.local_scale());
    if (const auto* s = o.get_component<eng::Shape>(); s && s->visible && s->color.a > 0)
      push({s->primitive, s->size, s->color, model, glm::length(glm::vec3(model[3]) - eye)});
    const eng::Animator* anim = v.anim;
    if (const auto* a = o.get_component<eng::Animator>()) anim = a;
    if (auto* f = o.get_component<eng::Figure>(); f && f->visible) add_figure(w, *f, anim, model, eye, view_proj);
    for (auto c = o.children().rbegin(); c != o.children().rend(); ++c) stack_.push_back({*c, model, anim});
  }
  // Far to near, so that what is behind shows through what is in front.
  std::sort(blended_.begin(), blended_.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  std::sort(faded_figures_.begin(), faded_figures_.end(),
            [](const Faded& a, const Faded& b) { return a.depth > b.depth; });
}

void SceneRenderer::add_figure(eng::World& w, eng::Figure& f, const eng::Animator* anim, const glm::mat4& model,
                               const glm::vec3& eye, const glm::mat4& view_proj) {
  const double now = w.clock().time();
  const glm::vec3 origin(model[3]);
  eng::advance_motion(f.motion, origin, now, f.height());
  // A figure outside the view costs nothing more: a town holds many people, the
  // picture a few, and each figure is a few dozen draws of rounded meshes.
  {
    const glm::vec3 centre = glm::vec3(model * glm::vec4(0, f.height() * 0.5f, 0, 1));
    const float radius = f.height() * 0.75f * std::max(glm::length(glm::vec3(model[1])), 1e-3f);
    const glm::mat4 m = glm::transpose(view_proj);  // rows of view_proj as columns
    for (int k = 0; k < 6; ++k) {
      const glm::vec4 plane = m[3] + (k % 2 ? -1.0f : 1.0f) * m[k / 2];
      const float len = glm::length(glm::vec3(plane));
      if (len > 0 && (glm::dot(glm::vec3(plane), centre) + plane.w) / len < -radius) return;
    }
  }
  std::string_view state;
  double in_state = 0;
  if (anim && anim->running()) {
    state = anim->state();
    in_state = now - anim->state_entered_at();
  }
  // The seed from the object's id: the same figure sways the same way every run.
  const float seed = static_cast<float>(f.game_object().id().index % 97) / 97.0f;
  const eng::FigurePose pose = eng::figure_pose(state, in_state, now, f.motion.speed, f.motion.phase, seed);
  const std::array<glm::mat4, eng::kLimbs> limbs = f.limb_matrices(pose);

  // A figure between a fixed camera and the middle of the picture, close to the
  // lens, hides what the scene is showing: it is drawn see-through. A camera that
  // follows from behind sees the figure lower in the picture, which is where it
  // belongs, so that is left alone.
  float alpha = 1;
  const glm::vec3 chest = glm::vec3(model * glm::vec4(0, f.height() * 0.6f, 0, 1));
  const float dist = glm::length(chest - eye);
  const glm::vec4 clip = view_proj * glm::vec4(chest, 1);
  if (clip.w > 0 && dist < 3.5f) {
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // How much of the figure's width in the picture, from its middle, covers the centre.
    const float half_width = 0.45f / dist;
    if (std::abs(ndc.x) < 0.35f + half_width && ndc.y > -0.45f && ndc.y < 0.6f)
      alpha = std::clamp((dist - 1.2f) / 2.3f, 0.0f, 1.0f) * 0.65f + 0.25f;
  }

  const bool faded = alpha < 1;
  if (faded) faded_figures_.push_back({faded_.size(), faded_.size(), dist});
  for (const eng::FigurePart& p : f.parts()) {
    eng::Color c = p.color;
    c.a *= alpha;
    const glm::mat4 m = model * limbs[static_cast<size_t>(p.limb)] * glm::translate(glm::mat4(1), p.pos);
    const Item it{p.primitive, p.size, c, m, glm::length(glm::vec3(m[3]) - eye)};
    if (faded)
      faded_.push_back(it);
    else
      push(it);
  }
  if (faded) faded_figures_.back().end = faded_.size();
}

void SceneRenderer::draw_item(const Item& it) {
  const Item& s = it;
  glm::vec3 scale = s.size;
  float stretch = 0;
  switch (s.primitive) {
    case eng::Primitive::Box:
      break;
    case eng::Primitive::Sphere:
      scale = glm::vec3(s.size.x);
      break;
    case eng::Primitive::Capsule:
      // A capsule shorter than it is wide is a sphere.
      scale = glm::vec3(s.size.x);
      stretch = std::max(0.0f, (s.size.y - s.size.x) * 0.5f);
      break;
    case eng::Primitive::Cylinder:
      scale = {s.size.x, s.size.y, s.size.x};
      break;
    case eng::Primitive::Plane:
      scale = {s.size.x, 1, s.size.z};
      break;
  }
  // The normal matrix of the whole mesh transform; a flat axis (a plane's y, a zero
  // size) would make it singular, so it counts as 1 here.
  glm::vec3 nscale = scale;
  for (int k = 0; k < 3; ++k)
    if (std::abs(nscale[k]) < 1e-6f) nscale[k] = 1;
  glm::mat3 nm = glm::mat3(it.model) * glm::mat3(glm::scale(glm::mat4(1), nscale));
  if (std::abs(glm::determinant(nm)) < 1e-12f) return;  // an object scaled to nothing
  nm = glm::inverseTranspose(nm);
  glUniformMatrix4fv(u_model_, 1, GL_FALSE, glm::value_ptr(it.model));
  glUniformMatrix3fv(u_normal_, 1, GL_FALSE, glm::value_ptr(nm));
  glUniform3f(u_scale_, scale.x, scale.y, scale.z);
  glUniform1f(u_stretch_, stretch);
  glUniform4f(u_color_, s.color.r, s.color.g, s.color.b, s.color.a);
  const Mesh& m = meshes_[static_cast<int>(s.primitive)];
  glBindVertexArray(m.vao);
  glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
}

void SceneRenderer::draw(eng::World& w, int fb_width, int fb_height) {
  glViewport(0, 0, fb_width, fb_height);
  eng::Camera* cam = eng::active_camera(w);
  if (!cam || fb_width <= 0 || fb_height <= 0) {
    glClearColor(0.08f, 0.08f, 0.09f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  const eng::Color& clear = cam->clear_color;
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const eng::Transform& ct = cam->game_object().transform();
  const glm::vec3 eye = ct.position();
  // The camera looks along its +z with +x to the right of the picture (x east, z north
  // seen from above), while OpenGL's eye looks down -z: flipping z maps one onto the
  // other. The flip mirrors the winding of every triangle, so faces are not culled.
  const glm::mat4 cam_pose = glm::translate(glm::mat4(1), eye) * glm::mat4_cast(ct.rotation());
  const glm::mat4 view = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(cam_pose);
  const float aspect = static_cast<float>(fb_width) / static_cast<float>(fb_height);
  const glm::mat4 proj = glm::perspective(glm::radians(cam->fov), aspect, cam->near_plane, cam->far_plane);
  const glm::mat4 view_proj = proj * view;

  collect(w, eye, view_proj);
  if (opaque_.empty() && blended_.empty() && faded_figures_.empty()) return;

  glUseProgram(program_);
  glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, glm::value_ptr(view_proj));
  const glm::vec3 light = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));
  glUniform3f(u_light_dir_, light.x, light.y, light.z);
  glUniform3f(u_eye_, eye.x, eye.y, eye.z);
  glUniform3f(u_fog_color_, clear.r, clear.g, clear.b);
  const float fog_end = std::min(cam->far_plane, 450.0f);
  glUniform2f(u_fog_range_, fog_end * 0.3f, fog_end);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (const Item& it : opaque_) draw_item(it);
  if (!blended_.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Item& it : blended_) draw_item(it);
    glDepthMask(GL_TRUE);
  }
  // A see-through figure: its depth first, then its colour where that depth is its own.
  for (const Faded& fig : faded_figures_) {
    glDisable(GL_BLEND);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    for (size_t k = fig.begin; k < fig.end; ++k) draw_item(faded_[k]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    for (size_t k = fig.begin; k < fig.end; ++k) draw_item(faded_[k]);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
  }
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace app::window

#pragma once
// The 3D view: every visible Shape and Figure of an active object, lit by one directional light
// and an ambient term, seen from the world's active camera. One unit mesh per
// primitive, made once and scaled in the vertex shader; a frame allocates nothing
// once the draw lists have grown to the scene's size.
#include <epoxy/gl.h>

#include <glm/mat4x4.hpp>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/render/figure.hpp"
#include "engine/render/render.hpp"

namespace app::window {

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs a current OpenGL 3.3 core context. False with a reason when a shader fails.
  bool init(std::string& error);
  // Clears to the camera's colour (dark grey without a camera) and draws the shapes.
  void draw(eng::World& w, int fb_width, int fb_height);

 private:
  struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  struct Item {
    eng::Primitive primitive;
    glm::vec3 size;
    eng::Color color;
    glm::mat4 model;
    float depth;  // distance from the eye, for sorting the see-through ones
  };
  void collect(eng::World& w, const glm::vec3& eye, const glm::mat4& view_proj);
  // A figure's parts in this frame's pose, faded where it stands in the way.
  void add_figure(eng::World& w, eng::Figure& f, const eng::Animator* anim, const glm::mat4& model,
                  const glm::vec3& eye, const glm::mat4& view_proj);
  void push(const Item& it);
  void draw_item(const Item& it);

  GLuint program_ = 0;
  GLint u_view_proj_ = -1, u_model_ = -1, u_normal_ = -1, u_scale_ = -1, u_stretch_ = -1, u_color_ = -1,
        u_light_dir_ = -1, u_eye_ = -1, u_fog_color_ = -1, u_fog_range_ = -1;
  Mesh meshes_[5];
  std::vector<Item> opaque_, blended_;
  // Figures drawn see-through: each figure's parts together, so that its nearest
  // surface alone is blended over what lies behind (not its limbs through its body).
  struct Faded {
    size_t begin, end;  // in faded_
    float depth;
  };
  std::vector<Item> faded_;
  std::vector<Faded> faded_figures_;
  struct Visit {
    eng::GameObject* obj;
    glm::mat4 parent;
    const eng::Animator* anim;  // the nearest controller at or above: it poses the figures below
  };
  std::vector<Visit> stack_;
};

}  // namespace app::window

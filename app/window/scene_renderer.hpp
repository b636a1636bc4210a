#pragma once
// The 3D view: every visible Shape of an active object, lit by one directional light
// and an ambient term, seen from the world's active camera. One unit mesh per
// primitive, made once and scaled in the vertex shader; a frame allocates nothing
// once the draw lists have grown to the scene's size.
#include <epoxy/gl.h>

#include <glm/mat4x4.hpp>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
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
    const eng::Shape* shape;
    glm::mat4 model;
    float depth;  // distance from the eye, for sorting the see-through ones
  };
  void collect(eng::World& w, const glm::vec3& eye);
  void draw_item(const Item& it);

  GLuint program_ = 0;
  GLint u_view_proj_ = -1, u_model_ = -1, u_normal_ = -1, u_scale_ = -1, u_stretch_ = -1, u_color_ = -1,
        u_light_dir_ = -1, u_eye_ = -1, u_fog_color_ = -1, u_fog_range_ = -1;
  Mesh meshes_[5];
  std::vector<Item> opaque_, blended_;
  struct Visit {
    eng::GameObject* obj;
    glm::mat4 parent;
  };
  std::vector<Visit> stack_;
};

}  // namespace app::window

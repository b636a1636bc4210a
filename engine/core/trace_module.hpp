#pragma once
// The world's trace: the writer the run gave it (or none), stamped with the clock's
// frame and times at the start of every frame.
#include "engine/core/world_module.hpp"
#include "engine/time/clock.hpp"
#include "engine/trace/trace.hpp"

namespace eng {

class TraceModule final : public WorldModule {
 public:
  explicit TraceModule(const Clock& clock) : clock_(clock) {}
  TraceWriter* writer() const { return writer_; }
  void set_writer(TraceWriter* t) {
    writer_ = t;
    stamp();
  }
  void on_frame_begin() override { stamp(); }

 private:
  void stamp() {
    if (writer_) writer_->set_stamp(clock_.frame(), clock_.time(), clock_.real_time());
  }
  const Clock& clock_;
  TraceWriter* writer_ = nullptr;
};

}  // namespace eng

#pragma once
// The engine's bridge to Android classes: find a class by its full name and call one
// of its static methods with an empty argument list. There is none on a desktop
// (android_bridge() is nullptr unless the platform is "android"); on a simulated
// Android (--config "platform": "android") the bridge knows the classes of
// "android_bridge.classes", traces every lookup and call as "android" and raises an
// error, as a Java exception would, for a missing class or a call listed in
// "android_bridge.failing_calls".
#include <memory>
#include <string>
#include <string_view>

namespace eng::sdk {

struct AndroidClass {
  std::string name;
};

class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;
  // Throws std::runtime_error when the class cannot be found.
  virtual AndroidClass find_class(std::string_view full_name) = 0;
  // Throws std::runtime_error when the call raises.
  virtual void call_static(const AndroidClass& c, std::string_view method) = 0;
};

// The current world's bridge; nullptr when the game does not run on Android.
AndroidBridge* android_bridge();
void install_android_bridge(std::unique_ptr<AndroidBridge> b);

}  // namespace eng::sdk

// Scene files into worlds: objects, field binding, script order, keep-alive objects,
// and the "file:line: reason" lines of `expecting check` for broken content.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/library.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/load/component_loader.hpp"
#include "tests/support/trace_capture.hpp"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Filled by ContentProbeA::on_loaded and shared by the whole process, so tests clear it before
// they look. An empty list serves as proof that no script was loaded.
std::vector<std::string>& lifecycle() {
  static std::vector<std::string> calls;
  return calls;
}

// An engine component with a binding and a target, both resolved in deferred work.
class ContentProbeComp : public Component {
  ENG_COMPONENT(ContentProbeComp)
 public:
  // Stays empty until the loader's deferred work has run, so has_value() tells whether the binding
  // was resolved.
  std::optional<OpBinding> on;
  ObjectId target;
};

// Plays two parts: it holds an object reference of its own, and it is the script type that the
// Other and Others fields of ContentProbeA look for on their target objects.
class ContentProbeB : public Behaviour {
  ENG_SCRIPT_CLASS(ContentProbeB)
 public:
  Ref<GameObject> Target;
};

ENG_SCRIPT(ContentProbeB) { s.field("Target", &ContentProbeB::Target); }

// One field of every kind.
class ContentProbeA : public Behaviour {
  // Main subject of the binding tests. Its initial values show which fields the file left alone,
  // and its two operations, one without and one with an argument, are called through bindings.
  ENG_SCRIPT_CLASS(ContentProbeA)
 public:
  bool Flag = false;
  int Count = 0;
  float Speed = 0;
  std::string Label;
  List<std::string> Names;
  List<float> Times;
  Ref<GameObject> Obj;
  List<Ref<GameObject>> Objs;
  Ref<ContentProbeB> Other;
  List<Ref<ContentProbeB>> Others;
  Ref<ContentProbeComp> Comp;
  Ref<GameObject> Kept;
  // Registered like the others but not set by the fixture, so 42 must survive the load.
  int Untouched = 42;
  // Not registered as a field, so a scene cannot set it. It changes through Pick alone, and -1
  // means that no binding has fired yet.
  int picked = -1;
  // Fields are bound before anything of the scene runs.
  void on_loaded() override { lifecycle().push_back(Label + ":loaded:" + (Obj ? Obj->name() : "unset")); }
  void Ping() {}
  void Pick(int i) { picked = i; }
};

// A script that cannot do without its references.
class ContentProbeNeeds : public Behaviour {
  // Exists for the faults about required references: Target and Targets must be bound, while
  // Optional accepts null without complaint.
  ENG_SCRIPT_CLASS(ContentProbeNeeds)
 public:
  Ref<GameObject> Target;
  List<Ref<GameObject>> Targets;
  Ref<GameObject> Optional;
};
ENG_SCRIPT(ContentProbeNeeds) {
  // The reason given here is quoted in the fault, in brackets after "is required". Targets gives
  // none and gets the stock wording "the script uses it every frame".
  s.field("Target", &ContentProbeNeeds::Target).required("it is read every frame");
  s.field("Targets", &ContentProbeNeeds::Targets).required();
  s.field("Optional", &ContentProbeNeeds::Optional);
}

// JSON keys must match these names to the letter: "obj" is refused with a hint to "Obj".
ENG_SCRIPT(ContentProbeA) {
  s.field("Flag", &ContentProbeA::Flag);
  s.field("Count", &ContentProbeA::Count);
  s.field("Speed", &ContentProbeA::Speed);
  s.field("Label", &ContentProbeA::Label);
  s.field("Names", &ContentProbeA::Names);
  s.field("Times", &ContentProbeA::Times);
  s.field("Obj", &ContentProbeA::Obj);
  s.field("Objs", &ContentProbeA::Objs);
  s.field("Other", &ContentProbeA::Other);
  s.field("Others", &ContentProbeA::Others);
  s.field("Comp", &ContentProbeA::Comp);
  s.field("Kept", &ContentProbeA::Kept);
  s.field("Untouched", &ContentProbeA::Untouched);
  s.op("Ping", &ContentProbeA::Ping);
  s.op("Pick", &ContentProbeA::Pick);
}

// Makes "contentprobe" a known object member in scene files. Several tests call it, so the same
// name may be registered more than once in a run.
void register_probe_loader() {
  register_component_loader("contentprobe", [](LoadContext& ctx, GameObject& o, const jsonc::Value& v) {
    auto& c = o.add_component<ContentProbeComp>();
    // Deferred because the binding may name an object or script that comes later in the file. The
    // closure keeps a reference to the context and a pointer into the parsed JSON, so both must
    // live until the deferred work runs.
    if (const jsonc::Value* b = v.find("on")) ctx.defer([&ctx, &c, b] { c.on = ctx.binding(*b); });
    if (const jsonc::Value* t = v.find("target"))
      ctx.defer([&ctx, &c, t] {
        // When the path does not resolve, the target simply keeps its default id.
        if (GameObject* g = ctx.resolve(*t)) c.target = g->id();
      });
  });
}

// Found relative to this source file, so the tests can be started from any directory.
const fs::path kFixture = fs::path(__FILE__).parent_path() / "fixtures" / "content_ok";

// Registers the probe loader first, because the fixture uses its member. A failure cannot use
// ASSERT here, which needs a void function, so callers test the returned pointer themselves.
std::unique_ptr<ContentLibrary> open_fixture() {
  register_probe_loader();
  std::vector<std::string> faults;
  auto lib = ContentLibrary::open(kFixture, faults);
  // The message part is evaluated only when the check fails, so front() is not reached on an empty
  // list.
  EXPECT_TRUE(faults.empty()) << faults.front();
  return lib;
}

// A content directory written from strings, removed afterwards.
struct TempContent {
  fs::path dir;
  // Process id and tag together name the directory, and anything left there is removed first. The
  // build text and the scene files are passed separately, so a test can list a scene that has no
  // file. Each stream is a temporary that closes at the end of its statement, so the files are
  // complete when the constructor returns.
  TempContent(const std::string& tag, const std::string& build, const std::map<std::string, std::string>& scenes) {
    dir = fs::temp_directory_path() / ("content_test_" + std::to_string(getpid()) + "_" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "build.json") << build;
    for (const auto& [name, text] : scenes) std::ofstream(dir / "scenes" / (name + ".json")) << text;
  }
  ~TempContent() { fs::remove_all(dir); }
};

}  // namespace

TEST(ContentBuild, BindsEveryFieldKindAndKeepsFileOrder) {
  auto lib = open_fixture();
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->first_scene(), "Boot");
  // The checker and the loader must agree: content that opens without faults also passes the
  // check.
  EXPECT_TRUE(check_content(kFixture).empty());

  World w;
  test_support::TraceCapture cap;
  w.set_trace(&cap.writer);
  w.set_scene_source(lib.get());
  lifecycle().clear();
  // Has to come before the load, because Main refers to /Keeper, which belongs to another scene;
  // without this step the load fails, as the next test shows.
  lib->build_keep_alive(w);
  std::string err;
  ASSERT_TRUE(w.load_scene_now("Main", &err)) << err;

  // Script order is file order, depth first, keep-alive objects first.
  std::vector<std::string> order;
  for (Behaviour* b : w.behaviours()) order.push_back(std::string(b->type_name()) + "@" + b->game_object().path());
  // Hidden and its child are inactive but still listed, since order is a matter of position in the
  // file and not of activity.
  EXPECT_EQ(order,
            (std::vector<std::string>{"ContentProbeB@/Keeper", "ContentProbeA@/Canvas", "ContentProbeB@/Canvas/Panel",
                                      "ContentProbeA@/Hidden", "ContentProbeB@/Hidden/Inner"}));

  GameObject* canvas = w.find_path("/Canvas");
  GameObject* panel = w.find_path("/Canvas/Panel");
  GameObject* title = w.find_path("/Canvas/Panel/Title");
  GameObject* hidden = w.find_path("/Hidden");
  // Stops here if a path is missing, because the lines below dereference these pointers.
  ASSERT_TRUE(canvas && panel && title && hidden);
  auto& a = *canvas->get_component<ContentProbeA>();
  EXPECT_TRUE(a.Flag);
  EXPECT_EQ(a.Count, 7);
  EXPECT_FLOAT_EQ(a.Speed, 2.5f);
  EXPECT_EQ(a.Label, "first");
  EXPECT_EQ(a.Names.items(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(a.Times.items(), (std::vector<float>{1, 2.5f}));
  EXPECT_EQ(a.Obj.get(), title);
  // The null entry counts as well, so an index in the script matches the index in the file.
  ASSERT_EQ(a.Objs.Count(), 3);
  EXPECT_EQ(a.Objs[0].get(), panel);
  EXPECT_FALSE(a.Objs[1]);  // null keeps its place as an unset entry
  EXPECT_EQ(a.Objs[2].get(), hidden);
  EXPECT_EQ(a.Other.get(), panel->get_component<ContentProbeB>());
  ASSERT_EQ(a.Others.Count(), 2);
  EXPECT_EQ(a.Others[0].get(), w.find_path("/Hidden/Inner")->get_component<ContentProbeB>());
  EXPECT_FALSE(a.Others[1]);
  EXPECT_EQ(a.Comp.get(), title->get_component<ContentProbeComp>());
  EXPECT_EQ(a.Kept.get(), w.find_path("/Keeper"));
  EXPECT_EQ(a.Untouched, 42);
  // This one names few fields, so the others must hold the defaults from the class: no object and
  // a count of 0.
  auto& second = *hidden->get_component<ContentProbeA>();
  EXPECT_EQ(second.Label, "second");
  EXPECT_FALSE(second.Obj);
  EXPECT_EQ(second.Count, 0);

  // Deferred component work: a binding that fires, a resolved target.
  auto* comp = title->get_component<ContentProbeComp>();
  ASSERT_TRUE(comp->on.has_value());
  EXPECT_EQ(comp->target, hidden->id());
  // Firing the binding reaches the script on the canvas and passes the argument from the file,
  // which turns picked from -1 into 3.
  EXPECT_TRUE(comp->on->fire());
  EXPECT_EQ(a.picked, 3);

  // Own flags, tag, layer, local transform.
  EXPECT_TRUE(canvas->active_self());
  EXPECT_FALSE(panel->active_self());
  EXPECT_TRUE(title->active_self());
  // Title's own flag is on, but its parent Panel is off. The two questions must give different
  // answers.
  EXPECT_FALSE(title->active_in_hierarchy());
  EXPECT_FALSE(hidden->active_self());
  EXPECT_EQ(canvas->tag(), "UI");
  EXPECT_EQ(canvas->layer(), 5);
  EXPECT_EQ(title->tag(), "Untagged");
  EXPECT_EQ(canvas->transform().local_position(), glm::vec3(1, 2, 3));
  // Compared with a tolerance, since angles read back from a stored rotation need not come out
  // exact.
  EXPECT_NEAR(canvas->transform().local_euler_angles().y, 90, 1e-3);
  EXPECT_EQ(canvas->transform().local_scale(), glm::vec3(2));

  // Only the active script was loaded, after every field was bound; building made
  // no "active" or "move" events.
  EXPECT_EQ(lifecycle(), (std::vector<std::string>{"first:loaded:Title"}));
  w.set_trace(nullptr);
  std::string text = cap.text();
  EXPECT_EQ(text.find("\"active\""), std::string::npos) << text;
  EXPECT_EQ(text.find("\"move\""), std::string::npos) << text;
  // Proves that the capture did record the load, so the two absences above are not just the result
  // of an empty trace.
  EXPECT_NE(text.find("\"opened\""), std::string::npos) << text;
}

TEST(ContentBuild, KeepAliveObjectsOnlyWhenStartingLater) {
  auto lib = open_fixture();
  ASSERT_TRUE(lib);
  {
    // Started in Main: /Keeper is built alone, so its field into Boot stays unset.
    World w;
    w.set_scene_source(lib.get());
    lib->build_keep_alive(w);
    ASSERT_TRUE(w.load_scene_now("Main"));
    GameObject* keeper = w.find_path("/Keeper");
    ASSERT_TRUE(keeper);
    // The load still succeeds with this reference unset: an object of a scene that was not loaded
    // is no fault for a keep-alive object.
    EXPECT_FALSE(keeper->get_component<ContentProbeB>()->Target);
    EXPECT_FALSE(w.find_path("/BootOnly"));
  }
  {
    // Started in the boot scene: the scene makes /Keeper itself, once, fully bound.
    World w;
    w.set_scene_source(lib.get());
    // Called in the same way as when starting in Main, yet it must not lead to a second Keeper
    // beside the one that Boot makes.
    lib->build_keep_alive(w);
    ASSERT_TRUE(w.load_scene_now("Boot"));
    int keepers = 0;
    // Each comparison adds 0 or 1, so this counts the root objects of that name.
    for (GameObject* r : w.roots()) keepers += r->name() == "Keeper";
    EXPECT_EQ(keepers, 1);
    EXPECT_EQ(w.find_path("/Keeper")->get_component<ContentProbeB>()->Target.get(), w.find_path("/BootOnly"));
  }
  {
    // Not armed: Main's path to /Keeper names nothing, and the load fails cleanly.
    World w;
    // build_keep_alive is left out on purpose here; everything else is as in the first block.
    w.set_scene_source(lib.get());
    std::string err;
    EXPECT_FALSE(w.load_scene_now("Main", &err));
    EXPECT_NE(err.find("Main.json:22: field ContentProbeA.Kept: no object at \"/Keeper\""), std::string::npos) << err;
    // A failed load leaves no half-built objects behind in the world.
    EXPECT_TRUE(w.roots().empty());
  }
}

// An object's "chain" variant replaces its tag, active flag and the pose parts it
// names when the app plays that chain; other chains get the object as written.
TEST(ContentBuild, ChainVariantsRetagAndMoveForTheChainInPlay) {
  register_probe_loader();
  // The variant gives a tag, an active flag and a position but no rotation, so a partial transform
  // can be told apart from one that replaces the whole pose.
  TempContent t("chain", R"({"scenes": ["S"]})", {{"S", R"({"scene": "S", "objects": [
    {"name": "Zone", "tag": "CarActive", "active": false, "transform": {"pos": [1, 2, 3], "rot": [0, 90, 0]},
     "chain": {"second": {"tag": "VacumePick", "active": true, "transform": {"pos": [7, 0, -7]}}}},
    {"name": "Plain", "tag": "Kept"}
  ]})"}});
  std::vector<std::string> faults;
  auto lib = ContentLibrary::open(t.dir, faults);
  ASSERT_TRUE(lib && faults.empty());
  // Both rounds load from the same library, so applying the variant in the second must not depend
  // on anything the first one left behind.
  for (const char* chain : {"first", "second"}) {
    SCOPED_TRACE(chain);
    World w;
    // Set before the load, because the variant is chosen while the objects are built.
    w.app().chain = chain;
    w.set_scene_source(lib.get());
    ASSERT_TRUE(w.load_scene_now("S"));
    GameObject* z = w.find_path("/Zone");
    const bool second = std::string(chain) == "second";
    EXPECT_EQ(z->tag(), second ? "VacumePick" : "CarActive");
    EXPECT_EQ(z->active_self(), second);
    EXPECT_EQ(z->transform().position(), second ? glm::vec3(7, 0, -7) : glm::vec3(1, 2, 3));
    // The turn is not named by the variant: it stays.
    EXPECT_NEAR((z->transform().rotation() * glm::vec3(0, 0, 1)).x, 1.0f, 1e-5f);
    EXPECT_EQ(w.find_path("/Plain")->tag(), "Kept");
  }
}

// Each broken content gives exactly one line; "@" stands for the content directory.
TEST(ContentCheck, EachFaultGivesItsFileAndLine) {
  register_probe_loader();
  struct Case {
    const char* tag;
    std::string scene;  // scenes/S.json
    std::string expected;
    // Most cases break the scene and keep this build file. The cases missing_file and keep_alive
    // supply their own, because their fault lies in build.json.
    std::string build = R"({"scenes": ["S"]})";
  };
  const std::string head = "{\"scene\": \"S\", \"objects\": [\n";
  auto script = [&](const std::string& field_line) {
    return head + "  {\"name\": \"A\",\n   \"scripts\": [{\"type\": \"ContentProbeA\",\n" + field_line + "}]}\n]}\n";
  };
  const std::vector<Case> cases = {
      {"syntax", head + "  {\"name\": \"A\",,}\n]}\n", "@/scenes/S.json:2: "},
      {"unknown_script", head + "  {\"name\": \"A\",\n   \"scripts\": [{\"type\": \"ContentProbA\"}]}\n]}\n",
       "@/scenes/S.json:3: unknown script \"ContentProbA\"; did you mean \"ContentProbeA\"?"},
      {"unknown_field", script(R"(    "obj": "/A")"),
       "@/scenes/S.json:4: script ContentProbeA has no field \"obj\"; did you mean \"Obj\"?"},
      {"wrong_type", script(R"(    "Obj": 3)"),
       "@/scenes/S.json:4: field ContentProbeA.Obj expects an object path, not a number"},
      {"fraction", script(R"(    "Count": 1.5)"),
       "@/scenes/S.json:4: field ContentProbeA.Count expects an integer, not a fractional number"},
      {"list_entry", script(R"(    "Names": ["a", 2])"),
       "@/scenes/S.json:4: field ContentProbeA.Names[1] expects a string, not a number"},
      {"relative_path", script(R"(    "Obj": "A")"),
       "@/scenes/S.json:4: field ContentProbeA.Obj: \"A\" is not an absolute path; write it from the root, as \"/A\""},
      {"no_object", script(R"(    "Obj": "/A/Barr")"),
       "@/scenes/S.json:4: field ContentProbeA.Obj: no object at \"/A/Barr\""},
      {"no_object_in_list", script(R"(    "Objs": [null, "/B"])"),
       "@/scenes/S.json:4: field ContentProbeA.Objs[1]: no object at \"/B\""},
      {"lacks_script", script(R"(    "Other": "/A")"),
       "@/scenes/S.json:4: field ContentProbeA.Other needs a ContentProbeB on \"/A\""},
      {"lacks_component",
       head + "  {\"name\": \"P\", \"contentprobe\": {}},\n  {\"name\": \"A\",\n   \"scripts\": [{\"type\": "
              "\"ContentProbeA\",\n    \"Comp\": \"/A\"}]}\n]}\n",
       "@/scenes/S.json:5: field ContentProbeA.Comp needs a contentprobe on \"/A\""},
      {"siblings",
       head + "  {\"name\": \"A\", \"children\": [\n    {\"name\": \"Panel\"},\n    {\"name\": \"Panel\"}\n  ]}\n]}\n",
       "@/scenes/S.json:4: two objects named \"Panel\" under \"/A\" (the other at line 3)"},
      {"unknown_member", head + "  {\"name\": \"A\", \"chidren\": []}\n]}\n",
       "@/scenes/S.json:2: unknown member \"chidren\" of object \"/A\"; did you mean \"children\"?"},
      {"chain_member", head + "  {\"name\": \"A\", \"chain\": {\"second\": {\n    \"tags\": \"X\"}}}\n]}\n",
       "@/scenes/S.json:3: unknown member \"tags\" of chain \"second\" of \"/A\" (it has tag, active and transform); "
       "did you mean \"tag\"?"},
      {"chain_pose",
       head + "  {\"name\": \"A\", \"chain\": {\"second\": {\"transform\":\n    {\"pos\": [1, 2]}}}}\n]}\n",
       "@/scenes/S.json:3: transform \"pos\" must be a list of three numbers [x, y, z]"},
      {"unknown_component", head + "  {\"name\": \"A\", \"contentprobee\": {}}\n]}\n",
       "@/scenes/S.json:2: unknown member \"contentprobee\" of object \"/A\"; did you mean \"contentprobe\"?"},
      {"binding_op",
       head + "  {\"name\": \"A\", \"scripts\": [{\"type\": \"ContentProbeA\"}],\n   \"contentprobe\": {\"on\": "
              "{\"target\": \"/A\", \"script\": \"ContentProbeA\",\n     \"op\": \"Pong\"}}}\n]}\n",
       "@/scenes/S.json:4: script ContentProbeA has no operation \"Pong\"; did you mean \"Ping\"?"},
      {"binding_arg",
       head + "  {\"name\": \"A\", \"scripts\": [{\"type\": \"ContentProbeA\"}],\n   \"contentprobe\": {\"on\": "
              "{\"target\": \"/A\", \"script\": \"ContentProbeA\",\n     \"op\": \"Pick\", \"arg\": \"x\"}}}\n]}\n",
       "@/scenes/S.json:4: operation ContentProbeA.Pick takes an integer, not a string"},
      {"binding_script",
       head + "  {\"name\": \"B\"},\n  {\"name\": \"A\", \"contentprobe\": {\"on\": {\"target\": \"/B\",\n     "
              "\"script\": \"ContentProbeA\", \"op\": \"Ping\"}}}\n]}\n",
       "@/scenes/S.json:4: binding target \"/B\" carries no ContentProbeA script"},
      {"binding_target",
       head + "  {\"name\": \"A\", \"contentprobe\": {\"on\": {\"target\": \"/Nope\",\n     \"script\": "
              "\"ContentProbeA\", \"op\": \"Ping\"}}}\n]}\n",
       "@/scenes/S.json:2: no object at \"/Nope\""},
      {"scene_name", "{\"scene\": \"T\", \"objects\": []}\n",
       "@/scenes/S.json:1: the file of scene \"S\" says \"scene\": \"T\"; the two must match (rename the file or fix "
       "the name)"},
      {"missing_file", "{\"scene\": \"S\"}", "@/build.json:2: scene \"Gone\" has no file @/scenes/Gone.json",
       "{\"scenes\": [\"S\",\n  \"Gone\"]}"},
      {"required_null",
       head + "  {\"name\": \"A\", \"scripts\": [{\"type\": \"ContentProbeNeeds\",\n    \"Target\": null, "
              "\"Targets\": [\"/A\"], \"Optional\": null}]}\n]}\n",
       "@/scenes/S.json:3: field ContentProbeNeeds.Target is required (it is read every frame); bind it to an object "
       "path"},
      {"required_list",
       head + "  {\"name\": \"A\", \"scripts\": [{\"type\": \"ContentProbeNeeds\", \"Target\": \"/A\",\n    "
              "\"Targets\": [\"/A\", null]}]}\n]}\n",
       "@/scenes/S.json:3: field ContentProbeNeeds.Targets is required (the script uses it every frame); give it a "
       "list of object paths without null"},
      {"keep_alive", "{\"scene\": \"S\", \"objects\": [{\"name\": \"A\"}]}",
       "@/build.json:2: keep_alive: no object at \"/Nope\" in scene S",
       "{\"scenes\": [\"S\"],\n \"keep_alive\": [{\"scene\": \"S\", \"object\": \"/Nope\"}]}"},
  };
  for (const Case& c : cases) {
    // The directory lasts for one turn of the loop, so no case sees the files of another.
    TempContent t(c.tag, c.build, {{"S", c.scene}});
    std::string expected = c.expected;
    // Replaces each "@" and not just the first: the missing_file message contains the directory
    // twice.
    for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, t.dir.string());
    std::vector<std::string> faults = check_content(t.dir);
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    // Checked before faults[0] is used. More than one line would mean that a single mistake causes
    // follow-up faults, and the message then lists them all.
    ASSERT_EQ(faults.size(), 1u) << c.tag << ":" << all;
    // An expected text that ends in a space is a prefix holding just file and line, so only that
    // many characters are compared.
    if (expected.back() == ' ')  // a syntax error: the reader words it; the place is ours to check
      EXPECT_EQ(faults[0].substr(0, expected.size()), expected) << c.tag;
    else
      EXPECT_EQ(faults[0], expected) << c.tag;
  }
}

TEST(ContentCheck, OneBrokenSceneDoesNotHideAnotherAndRunsNothing) {
  register_probe_loader();
  // Scene S has one fault and T has three, two of them in the same object. 32 is the first layer
  // number past the allowed range.
  TempContent t("two", R"({"scenes": ["S", "T"]})",
                {{"S",
                  "{\"scene\": \"S\", \"objects\": [\n  {\"name\": \"A\", \"scripts\": [{\"type\": "
                  "\"ContentProbeA\", \"Label\": 1}]}\n]}\n"},
                 {"T",
                  "{\"scene\": \"T\", \"objects\": [\n  {\"name\": \"A\", \"layer\": 32},\n  {\"name\": "
                  "\"B\", \"scripts\": [{\"type\": \"ContentProbeA\", \"Obj\": \"/C\", \"Flag\": 0}]}\n]}\n"}});
  lifecycle().clear();
  std::vector<std::string> faults = check_content(t.dir);
  const std::string s = (t.dir / "scenes" / "S.json").string(), tt = (t.dir / "scenes" / "T.json").string();
  // The order is part of the check: scenes as listed in build.json, then lines from top to bottom,
  // and within /B the missing object before the wrong type, as the members stand in the file.
  EXPECT_EQ(faults, (std::vector<std::string>{
                        s + ":2: field ContentProbeA.Label expects a string, not a number",
                        tt + ":2: \"layer\" of \"/A\" must be an integer from 0 to 31",
                        tt + ":3: field ContentProbeA.Obj: no object at \"/C\"",
                        tt + ":3: field ContentProbeA.Flag expects a bool, not a number",
                    }));
  EXPECT_TRUE(lifecycle().empty());  // checking calls no script

  // At run time the same fault fails the load, naming it.
  std::vector<std::string> open_faults;
  // Opening still returns a library although both scenes hold faults, so a bad field surfaces when
  // its scene is loaded.
  auto lib = ContentLibrary::open(t.dir, open_faults);
  ASSERT_TRUE(lib);
  World w;
  w.set_scene_source(lib.get());
  std::string err;
  EXPECT_FALSE(w.load_scene_now("S", &err));
  // The load reports the same text as the checker, with path and line, so a fault reads alike in
  // both places.
  EXPECT_EQ(err, faults[0]);
  EXPECT_TRUE(lifecycle().empty());
}

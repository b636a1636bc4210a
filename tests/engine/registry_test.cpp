// The script registry: a class described in several blocks, free-function
// operations, and a name registered twice refused with both places named.
#include "engine/core/registry.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace eng;

namespace {

class Ledger : public Behaviour {
  ENG_SCRIPT_CLASS(Ledger)
 public:
  int calls = 0;
  int Count = 0;
  void Tick() { ++calls; }
};

// Adds 10 where Tick adds 1, so the total shows which of the two ran.
void Tock(Ledger& l) { l.calls += 10; }

}  // namespace

ENG_SCRIPT(Ledger) {
  s.field("Count", &Ledger::Count);
  s.op("Tick", &Ledger::Tick);
  s.op("Tock", &Tock);
}

TEST(ScriptRegistry, FreeFunctionOperationsAreCalledWithTheScript) {
  const ScriptClass* cls = ScriptRegistry::instance().find("Ledger");
  ASSERT_NE(cls, nullptr);
  auto b = cls->create();
  cls->find_op("Tick")->call(*b, OpArg{});
  cls->find_op("Tock")->call(*b, OpArg{});
  // 1 from Tick and 10 from Tock. The cast holds because the class found under "Ledger" creates
  // Ledger objects.
  EXPECT_EQ(static_cast<Ledger&>(*b).calls, 11);
  // The script reference that Tock takes is the target of the call and does not count as an
  // argument.
  EXPECT_EQ(cls->find_op("Tock")->arg, ArgKind::None);
  // rfind with position 0 tests for a prefix; the line number after the colon is left open.
  EXPECT_EQ(cls->find_op("Tock")->where.rfind("tests/engine/registry_test.cpp:", 0), 0u) << cls->find_op("Tock")->where;
}

TEST(ScriptRegistry, ANameRegisteredTwiceIsRefusedNamingBothPlaces) {
  struct Case {
    const char* what;
    // A plain function pointer, which lambdas without captures convert to.
    void (*again)(ScriptBuilder<Ledger>&);
    const char* expect;
  };
  const Case cases[] = {
      {"member op over member op", [](ScriptBuilder<Ledger>& s) { s.op("Tick", &Ledger::Tick); },
       "script Ledger: operation Tick is registered twice, at tests/engine/registry_test.cpp:"},
      {"free op over member op", [](ScriptBuilder<Ledger>& s) { s.op("Tick", &Tock); },
       "script Ledger: operation Tick is registered twice, at tests/engine/registry_test.cpp:"},
      {"field over field", [](ScriptBuilder<Ledger>& s) { s.field("Count", &Ledger::calls); },
       "script Ledger: field Count is registered twice, at tests/engine/registry_test.cpp:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh class for each case keeps the duplicates out of the global registry and the cases
    // out of each other's way.
    ScriptClass local;
    local.name = "Ledger";
    ScriptBuilder<Ledger> s(local);
    s.field("Count", &Ledger::Count);
    s.op("Tick", &Ledger::Tick);
    try {
      c.again(s);
      ADD_FAILURE() << "no conflict";
    } catch (const RegistryConflict& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind(c.expect, 0), 0u) << msg;
      // Both places, each with its own line.
      const std::string file = "tests/engine/registry_test.cpp:";
      // The second search starts one past the first hit. stoi then reads the digits after each
      // path and stops at whatever follows them; the numbers differ because one registration
      // stands in the table and the other in this loop.
      const size_t first = msg.find(file), second = msg.find(file, first + 1);
      ASSERT_NE(second, std::string::npos) << msg;
      EXPECT_NE(std::stoi(msg.substr(first + file.size())), std::stoi(msg.substr(second + file.size()))) << msg;
    }
    // The class keeps what it had.
    EXPECT_EQ(local.ops.size(), 1u);
    EXPECT_EQ(local.fields.size(), 1u);
  }
}

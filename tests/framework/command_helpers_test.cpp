/*
 * Checks which arguments the command helpers pass to the class object's two creation calls, and
 * what they then do with the command that comes back. The fixture replaces both calls with lambdas
 * that turn their arguments into one string and hand out the command in next_. The fake command
 * logs the id, the binding and the tool bar key it is given. A test sets next_, calls a helper,
 * and then compares the creation strings, the log and the reference counts.
 */
#include "framework/command_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/codepage.h"
#include "tests/framework/fake_framework.h"
#include "tests/framework/fake_messages.h"
#include "tests/support/fake_unknown.h"

namespace {

// A null string becomes the visible text <null>, so the expected strings can tell a null argument
// from an empty one, which prints as nothing.
std::string Narrow(IQMKString* text) {
  if (!text) return "<null>";
  return platform::Utf16ToUtf8(std::u16string(QMK::String(text).View()));
}

// A command object that records what it is told and counts the references on each face.
class FakeCommand final : public test_support::FakeUnknown<IZEBCommand, IZEBCommandBinding,
                                                            IZEBCommandToolBarKey> {
 public:
  explicit FakeCommand(uint32_t id, bool faces = true) : madeId(id), hasFaces(faces) {}
  // A command made without faces is a plain command.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // Refusing just these two interfaces leaves IZEBCommand reachable, so a helper can still set
    // the id while its queries for binding and tool bar key fail.
    if (!hasFaces && (iid == IZEBCommandBinding::kIid || iid == IZEBCommandToolBarKey::kIid)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return QueryListedInterface(iid, out);
  }
  HRESULT SetId(uint32_t id) override {
    calls.push_back("id " + std::to_string(id));
    return S_OK;
  }
  HRESULT GetId(uint32_t* out) override {
    *out = madeId;
    return madeId ? S_OK : S_FALSE;
  }
  HRESULT BindId(uint32_t reserved, uint32_t id) override {
    calls.push_back("bind " + std::to_string(reserved) + " " + std::to_string(id));
    return S_OK;
  }
  HRESULT SetToolBarKey(IQMKString* key) override {
    calls.push_back("key " + Narrow(key));
    return S_OK;
  }
  uint32_t madeId;
  bool hasFaces;
  std::vector<std::string> calls;
};

class CommandHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &framework_test::SharedFramework();
    fake_->classObjects.createCommand =
        [this](uint32_t id, IQMKString* text, IQMKString* second, uint32_t v4, uint32_t v5,
               uint32_t v6, IQMKString* key, uint32_t v8, uint32_t v9, uint32_t flags, uint32_t v11,
               uint32_t v12, uint32_t v13, IZEBCommand** out) {
          // The eight positions without a name of their own are added into one figure, so "rest 0"
          // in an expected string stands for all of them left at zero.
          simple_.push_back(std::to_string(id) + " " + Narrow(text) + " " + Narrow(second) + " " +
                            Narrow(key) + " flags " + std::to_string(flags) + " rest " +
                            std::to_string(v4 + v5 + v6 + v8 + v9 + v11 + v12 + v13));
          return Hand(out);
        };
    fake_->classObjects.createCommandEx = [this](uint32_t id, HINSTANCE module, uint32_t resource,
                                                 IQMKString* path, uint32_t icon,
                                                 IQMKString* toolBar, IQMKString* further,
                                                 uint32_t flags, uint32_t zero9, uint32_t zero10,
                                                 IZEBCommand** out) {
      full_.push_back(std::to_string(id) + " " +
                      std::to_string(reinterpret_cast<uintptr_t>(module)) + " " +
                      std::to_string(resource) + " [" + Narrow(path) + "] icon " +
                      std::to_string(icon) + " [" + Narrow(toolBar) + "] [" + Narrow(further) +
                      "] flags " + std::to_string(flags) + " " + std::to_string(zero9 + zero10));
      return Hand(out);
    };
  }

  HRESULT Hand(IZEBCommand** out) {
    // With no command prepared the factory reports success yet leaves the out pointer untouched,
    // so a helper has to look at the pointer and not just at the result.
    if (!next_) return S_OK;
    // The receiver gets a reference of its own, as COM out parameters require. It is the one that
    // remains as refs 1 while the test's ComPtr holds the command.
    next_->AddRef();
    *out = next_;
    return S_OK;
  }

  framework_test::FakeFramework* fake_ = nullptr;
  FakeCommand* next_ = nullptr;
  std::vector<std::string> simple_;
  std::vector<std::string> full_;
  // A made-up handle that is only printed as a number: 0x5000 shows up as 20480 in the expected
  // strings.
  HINSTANCE module_ = reinterpret_cast<HINSTANCE>(0x5000);
};

TEST_F(CommandHelpers, ASeparatorsTextGoesToTheSecondPosition) {
  // The fake lives on the stack and the ComPtr releases it on destruction. Locals are destroyed in
  // reverse order, so the fake has to be declared first.
  FakeCommand separator(0);
  next_ = &separator;
  ComPtr<IZEBCommand> command;
  CreateCommand(command, u"-");
  CreateCommand(command, u"Neuvane|-");
  // A bare "-" leaves the first text null and travels in the second position. A path that merely
  // ends in "-" stays in the first position, with the second null.
  EXPECT_EQ(simple_, (std::vector<std::string>{"0 <null> - <null> flags 2 rest 0",
                                               "0 Neuvane|- <null> <null> flags 2 rest 0"}));
  EXPECT_EQ(command.Get(), &separator);
  EXPECT_EQ(separator.refs, 1u) << "the first command was let go before the second was made";
  EXPECT_TRUE(separator.calls.empty());
}

TEST_F(CommandHelpers, AMenuCommandIsBoundToItsOwnIdAndHoldsNothingElse) {
  FakeCommand item(0x01300000 | 13);
  next_ = &item;
  ComPtr<IZEBCommand> command;
  CreateMenuCommand(command, 0x01300000 | 13, module_, 2192, u"Neuvane|A&nalyze");
  ASSERT_EQ(full_.size(), 1u);
  EXPECT_EQ(full_[0], "19922957 20480 2192 [Neuvane|A&nalyze] icon 0 [] [] flags 2 0");
  // The tool bar key is set even when it is empty, which is why the log ends with "key " and no
  // text after it.
  EXPECT_EQ(item.calls, (std::vector<std::string>{"id 19922957", "bind 0 19922957", "key "}));
  // Only the out command's reference remains: both faces asked for were let go.
  EXPECT_EQ(item.refs, 1u);
  EXPECT_EQ(command.Get(), &item);
}

TEST_F(CommandHelpers, TheMenuRootHasIdZeroAndAFullCommandTakesEveryPosition) {
  // Declared before the command that holds them.
  FakeCommand root(0);
  FakeCommand button(0x01300000 | 13);
  FakeCommand other(0x01300000 | 13);
  next_ = &root;
  ComPtr<IZEBCommand> command;
  CreateMenuRootCommand(command, module_, 2000, u"Neuvane^EXTENSION|");
  EXPECT_EQ(full_.back(), "0 20480 2000 [Neuvane^EXTENSION|] icon 0 [] [] flags 2 0");
  EXPECT_EQ(root.calls, (std::vector<std::string>{"id 0", "bind 0 0", "key "}));

  next_ = &button;
  CreateCommandEx(command, 0x01300000 | 13, module_, 2192, u"Neuvane|A&nalyze", {}, 10, 123,
                  u"analyse", u"NEUVANE", u"");
  EXPECT_EQ(full_.back(),
            "19922957 20480 2192 [Neuvane|A&nalyze] icon 123 [NEUVANE] [] flags 10 0");
  // The last three texts part ways: "analyse" reaches the command through SetToolBarKey, while
  // "NEUVANE" and the empty text are arguments of the creation call.
  EXPECT_EQ(button.calls.back(), "key analyse");
  // Reusing the same ComPtr dropped the root, so its count is back at zero although the test never
  // released it.
  EXPECT_EQ(root.refs, 0u);
  EXPECT_EQ(button.refs, 1u);

  // A secondary id is used as given.
  next_ = &other;
  CreateCommandEx(command, 0x01300000 | 13, module_, 2192, u"", {7, 0x0140}, 2, 0, u"", u"", u"");
  // The pair {7, 0x0140} supplies the low and the high word, giving 0x01400007. It replaces the
  // first id, 0x0130000D, when the command is told its id.
  EXPECT_EQ(other.calls.front(), "id " + std::to_string(0x01400007));
}

TEST_F(CommandHelpers, NoCommandIsMadeWithoutAFactoryAnswer) {
  FakeCommand old(1);
  FakeCommand bare(9, /*faces=*/false);
  ComPtr<IZEBCommand> command(&old);
  next_ = nullptr;
  CreateMenuCommand(command, 5, module_, 2000, u"Neuvane|X");
  // The out command ends up empty instead of keeping the old one, so a caller cannot mistake the
  // earlier command for the new one. The factory was still asked once.
  EXPECT_FALSE(command);
  EXPECT_EQ(old.refs, 0u);
  EXPECT_EQ(full_.size(), 1u);

  // A command without the two optional faces is still bound to its id.
  next_ = &bare;
  CreateMenuCommand(command, 9, module_, 2000, u"Neuvane|X");
  EXPECT_EQ(bare.calls, (std::vector<std::string>{"id 9"}));
  EXPECT_EQ(bare.refs, 1u);
}

}  // namespace

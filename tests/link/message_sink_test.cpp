// The core's message sink: a context comes back on every call, and a scoped sink puts back
// whatever was installed before it, plain MessageProc included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message.h"

namespace flashet {
namespace {

std::vector<std::string> plain_texts;
void RecordPlain(const char* text, int /*kind*/, int /*line_end*/) { plain_texts.push_back(text); }

void RecordInto(void* context, const char* text, int kind, int line_end) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::string(text) + "/" +
                                                             std::to_string(kind) + "/" +
                                                             std::to_string(line_end));
}

class MessageSinkTest : public ::testing::Test {
 protected:
  void SetUp() override { plain_texts.clear(); }
  void TearDown() override { SetMessageProc(nullptr); }
};

TEST_F(MessageSinkTest, NothingInstalledDropsMessages) {
  SetMessageProc(nullptr);
  Message("dropped", kMessageError);
  EXPECT_EQ(GetMessageSink().proc, nullptr);
  EXPECT_EQ(GetMessageProc(), nullptr);
}

TEST_F(MessageSinkTest, ContextReachesTheSinkWithKindAndLineEnd) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  {
    const ScopedMessageSink outer({&RecordInto, &first});
    Message("a", kMessageSuccess);
    {
      const ScopedMessageSink inner({&RecordInto, &second});
      Message(".", kMessagePlain, false);
    }
    Message("b", kMessageError);
  }
  EXPECT_EQ(first, (std::vector<std::string>{"a/2/1", "b/1/1"}));
  EXPECT_EQ(second, (std::vector<std::string>{"./0/0"}));
}

TEST_F(MessageSinkTest, ScopedSinkRestoresAPlainMessageProc) {
  SetMessageProc(&RecordPlain);
  std::vector<std::string> scoped;
  {
    const ScopedMessageSink sink({&RecordInto, &scoped});
    EXPECT_EQ(GetMessageProc(), nullptr);
    Message("inside", kMessagePlain);
  }
  EXPECT_EQ(GetMessageProc(), &RecordPlain);
  Message("after", kMessagePlain);
  EXPECT_EQ(plain_texts, (std::vector<std::string>{"after"}));
  EXPECT_EQ(scoped, (std::vector<std::string>{"inside/0/1"}));
}

}  // namespace
}  // namespace flashet

// The thread's error object: made, set, taken once, and kept apart per thread.
#include "platform/com/error_info.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// The texts are set through ICreateErrorInfo, and the same object is handed back as IErrorInfo,
// the interface for reading them.
ComPtr<IErrorInfo> MakeError(const char16_t* description) {
  ComPtr<ICreateErrorInfo> made;
  EXPECT_EQ(CreateErrorInfo(made.Out()), S_OK);
  made->SetDescription(description);
  made->SetSource(u"test");
  return made.As<IErrorInfo>();
}

std::u16string DescriptionOf(IErrorInfo* info) {
  BSTR text = nullptr;
  EXPECT_EQ(info->GetDescription(&text), S_OK);
  // The BSTR belongs to the caller, who frees it below. A null one counts as empty text, and the
  // explicit length keeps embedded null characters.
  std::u16string result = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
  SysFreeString(text);
  return result;
}

TEST(ErrorInfo, TheCallerTakesTheThreadsErrorOnceAndItIsThenGone) {
  // Counted before the first error is made, so that a BSTR left unfreed by the calls below shows
  // up as a difference at the end.
  const size_t liveStrings = SysLiveStringCount();
  ASSERT_EQ(SetErrorInfo(0, MakeError(u"Kymo data not modified.").Get()), S_OK);
  ComPtr<IErrorInfo> taken;
  ASSERT_EQ(GetErrorInfo(0, taken.Out()), S_OK);
  ASSERT_TRUE(taken);
  EXPECT_EQ(DescriptionOf(taken.Get()), u"Kymo data not modified.");
  // Starts as a non-null value, so the null found afterwards must have been written by
  // GetHelpFile.
  BSTR help = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(taken->GetHelpFile(&help), S_OK);
  EXPECT_EQ(help, nullptr) << "an empty text is a null BSTR";

  ComPtr<IErrorInfo> again;
  EXPECT_EQ(GetErrorInfo(0, again.Out()), S_FALSE);
  EXPECT_FALSE(again);
  // A newer error replaces an older one; null clears it.
  SetErrorInfo(0, MakeError(u"old").Get());
  SetErrorInfo(0, MakeError(u"new").Get());
  ASSERT_EQ(GetErrorInfo(0, again.Out()), S_OK);
  EXPECT_EQ(DescriptionOf(again.Get()), u"new");
  SetErrorInfo(0, MakeError(u"dropped").Get());
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(GetErrorInfo(0, again.Out()), S_FALSE);
  EXPECT_EQ(SysLiveStringCount(), liveStrings);
}

TEST(ErrorInfo, EachThreadHasItsOwn) {
  SetErrorInfo(0, MakeError(u"main").Get());
  std::thread other([] {
    ComPtr<IErrorInfo> none;
    EXPECT_EQ(GetErrorInfo(0, none.Out()), S_FALSE);
    SetErrorInfo(0, MakeError(u"other").Get());
  });
  // Joined before the read, so the other thread has already set its error; a slot shared by both
  // threads would give "other" here.
  other.join();
  ComPtr<IErrorInfo> mine;
  ASSERT_EQ(GetErrorInfo(0, mine.Out()), S_OK);
  EXPECT_EQ(DescriptionOf(mine.Get()), u"main");
}

}  // namespace

// Each DOS error has one text of its own, which says that error.
#include "platform/common/dos_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using pc::DosError;

// Runs through a list of error codes and checks that the texts are specific and differ from each
// other, then compares some of them word for word. The list is kept by hand, so a new error is
// covered once it is added here.
TEST(DosError, EachErrorHasATextOfItsOwn) {
  const DosError all[] = {
      DosError::None,
      DosError::InvalidFunction,
      DosError::FileNotFound,
      DosError::PathNotFound,
      DosError::TooManyOpenFiles,
      DosError::AccessDenied,
      DosError::InvalidHandle,
      DosError::NotEnoughMemory,
      DosError::BadEnvironment,
      DosError::BadFormat,
      DosError::InvalidAccess,
      DosError::InvalidDrive,
      DosError::CurrentDirectory,
      DosError::NotSameDevice,
      DosError::NoMoreFiles,
      DosError::WriteProtected,
      DosError::BadLength,
      DosError::NoLongNameFunction,
      DosError::NoFatFunction,
  };
  std::set<std::string> texts;
  for (DosError error : all) {
    std::string text = pc::dosErrorText(error);
    // The fallback for a code without a text is "DOS error" and its number, so finding those words
    // means the text is lacking.
    EXPECT_EQ(text.find("DOS error"), std::string::npos) << static_cast<int>(error);
    // insert gives false in second when the set already holds the text.
    EXPECT_TRUE(texts.insert(text).second) << "a second error says " << text;
  }
}

TEST(DosError, TheTextsSayTheErrors) {
  EXPECT_EQ(pc::dosErrorText(DosError::FileNotFound), "file not found");
  EXPECT_EQ(pc::dosErrorText(DosError::PathNotFound), "path not found");
  EXPECT_EQ(pc::dosErrorText(DosError::AccessDenied), "access denied");
  EXPECT_EQ(pc::dosErrorText(DosError::InvalidDrive), "invalid drive");
  EXPECT_EQ(pc::dosErrorText(DosError::NoMoreFiles), "no more files");
  EXPECT_EQ(pc::dosErrorText(static_cast<DosError>(83)), "DOS error 83");
}

}  // namespace

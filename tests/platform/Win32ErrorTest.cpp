/*
 * Checks how errno values become Win32 error codes, how those codes become text, and that the last
 * error belongs to one thread. The mapping feeds the texts: whatever code an errno value yields
 * must have a message, and values without an entry of their own fall back to 31.
 */
#include "platform/Win32Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(Win32Error, ErrnoMapsToTheCodesScriptsSee) {
  struct Case {
    int err;
    uint32_t code;
  };
  const Case cases[] = {
      {0, 0},         {ENOENT, 2},    {ENOTDIR, 3},   {EMFILE, 4},    {EACCES, 5},         {EPERM, 5},
      {EBADF, 6},     {ENOMEM, 8},    {ETXTBSY, 32},  {EAGAIN, 32},   {EEXIST, 183},       {EINVAL, 87},
      {EPIPE, 109},   {ENOSPC, 112},  {ENOSYS, 120},  {ENAMETOOLONG, 206}, {ENOTEMPTY, 145}, {ENETDOWN, 1222},
      {ETIMEDOUT, 1460}, {ECONNREFUSED, 1225}, {EHOSTDOWN, 31},  // unknown errno: general failure
  };
  for (const Case& c : cases) EXPECT_EQ(hx::Win32ErrorFromErrno(c.err), c.code) << c.err;
}

TEST(Win32Error, TextsAndTheReportedForm) {
  EXPECT_STREQ(hx::SystemErrorText(2), "The file cannot be found.");
  EXPECT_EQ(hx::FormatSystemMessage(2), "The file cannot be found.\r\n");
  EXPECT_EQ(hx::FormatError(2), "Error: '2' reported. The file cannot be found.");
  // Code 0 means no error and gives nothing, while an unknown code still reports its number,
  // followed by an empty text.
  EXPECT_EQ(hx::FormatError(0), "");
  EXPECT_STREQ(hx::SystemErrorText(99999), "");
  EXPECT_EQ(hx::FormatSystemMessage(99999), "");
  EXPECT_EQ(hx::FormatError(99999), "Error: '99999' reported. ");
  // Every code the errno table can give has a text.
  for (int err = 0; err < 140; ++err) EXPECT_STRNE(hx::SystemErrorText(hx::Win32ErrorFromErrno(err)), "") << err;
  for (uint32_t code : {3u, 5u, 6u, 32u, 80u, 87u, 183u, 1222u}) EXPECT_STRNE(hx::SystemErrorText(code), "") << code;
}

TEST(Win32Error, LastErrorIsPerThread) {
  hx::SetLastError(5);
  // Returns the code it stored, so a caller can set and pass on the error in one step.
  EXPECT_EQ(hx::SetLastErrorFromErrno(ENOENT), 2u);
  EXPECT_EQ(hx::GetLastError(), 2u);
  uint32_t other = 1;
  // A new thread starts at 0 and does not inherit the 2 set here.
  std::thread([&] { other = hx::GetLastError(); }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(hx::GetLastError(), 2u);
}

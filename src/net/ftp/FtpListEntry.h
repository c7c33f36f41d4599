#pragma once
// One entry of a parsed directory listing. The name is cut to 260 characters; the size is
// 64-bit so that listings of large files keep their sizes.
#include <cstdint>

struct FtpListEntry {
  static constexpr int kNameSize = 261;
  char name[kNameSize] = {};
  int64_t size = 0;
  int day = 0;
  int month = 0;  // 1 to 12
  int year = 0;
  int hour = 0;
  int minute = 0;
  int isDirectory = 0;
  FtpListEntry* next = nullptr;
};

#pragma once
// Helpers shared by the editor model tests.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/BufferView.h"
#include "editor/ColorTextBuffer.h"
#include "editor/EditorAssert.h"

#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

// Counts the buffer's assertions instead of aborting, while it lives.
class AssertCounter {
 public:
  AssertCounter() : m_previous(SetEditorAssertHandler(&Record)) {
    Count() = 0;
    Messages().clear();
  }
  ~AssertCounter() { SetEditorAssertHandler(m_previous); }
  AssertCounter(const AssertCounter&) = delete;
  AssertCounter& operator=(const AssertCounter&) = delete;
  int count() const { return Count(); }
  // The reported expressions with their source lines, for failure messages.
  static std::string Report() {
    std::string text;
    for (const std::string& m : Messages()) text += m + "\n";
    return text;
  }
  // What a misuse of n operations must have reported: n in a debug build, 0 in release.
  static int Expected(int n) { return kDebugBuild ? n : 0; }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  static std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
  }
  static void Record(const char* file, int line, const char* expression) {
    ++Count();
    if (Messages().size() < 20) {
      Messages().push_back(std::string(file) + ":" + std::to_string(line) + ": " + expression);
    }
  }
  EditorAssertHandler m_previous;
};

struct Notification {
  BufferView* source;
  bool hasContext;
  uint32_t hints;
  int line;
};

// A view that records what the buffer tells it.
class RecordingView : public BufferView {
 public:
  void OnBufferUpdate(BufferView* source, CUpdateContext* context, uint32_t hints,
                      int line) override {
    notifications.push_back({source, context != nullptr, hints, line});
    if (context) {
      for (CTextPosition& point : tracked) context->AdjustPoint(point);
    }
  }
  void AfterEditOperation(int action, std::string_view text) override {
    edits.emplace_back(action, std::string(text));
  }

  std::vector<Notification> notifications;
  std::vector<std::pair<int, std::string>> edits;
  std::vector<CTextPosition> tracked;  // positions moved by every context
};

// A buffer that releases its text when the test ends, however it ends.
class TestBuffer : public CColorTextBuffer {
 public:
  ~TestBuffer() override { ReleaseAll(); }
  int modifiedCalls = 0;
  void MarkModified(bool modified) override {
    ++modifiedCalls;
    CColorTextBuffer::MarkModified(modified);
  }
};

inline std::vector<std::string> LinesOf(const CColorTextBuffer& buffer) {
  std::vector<std::string> lines;
  for (int i = 0; i < buffer.CountLines(); ++i) lines.emplace_back(buffer.LineView(i));
  return lines;
}

// Starts an empty buffer and fills it with the given lines (no undo records).
inline void FillBuffer(CColorTextBuffer& buffer, const std::vector<std::string>& lines) {
  ASSERT_TRUE(buffer.StartEmpty(LINE_END_CRLF));
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 0) {
      buffer.AppendToLine(0, lines[0].data(), static_cast<int>(lines[0].size()));
    } else {
      buffer.PutLine(lines[i].data(), static_cast<int>(lines[i].size()));
    }
  }
}

inline std::string Bytes(std::string_view text) { return std::string(text); }

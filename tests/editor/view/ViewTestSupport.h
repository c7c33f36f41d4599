#pragma once
// Helpers of the view tests: buffers made from lines, a shown view of a fixed size, a
// host that records message boxes, grabs sampled by pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "editor/ColorTextBuffer.h"
#include "editor/view/ColorTextView.h"
#include "engine/host/HostServices.h"

// A buffer holding the lines (CR LF between them), unmodified, with an empty history.
inline std::unique_ptr<CColorTextBuffer> MakeBuffer(const std::vector<std::string>& lines,
                                                    LineEndStyle style = LINE_END_CRLF) {
  auto buffer = std::make_unique<CColorTextBuffer>();
  buffer->StartEmpty(style);
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  int endLine = 0, endChar = 0;
  buffer->InsertTextNoUndo(nullptr, 0, 0, text, endLine, endChar);
  buffer->MarkModified(false);
  return buffer;
}

inline std::vector<std::string> BufferLines(const CColorTextBuffer& buffer) {
  std::vector<std::string> lines;
  for (int i = 0; i < buffer.CountLines(); ++i) lines.emplace_back(buffer.LineView(i));
  return lines;
}

// Message boxes recorded instead of shown; answers OK.
class RecordingHost : public hx::HostServices {
 public:
  RecordingHost() { hx::SetHost(this); }
  ~RecordingHost() override { hx::SetHost(nullptr); }
  int MessageBox(const char* text, const char* caption, uint32_t flags, uint32_t, int) override {
    m_texts.emplace_back(text ? text : "");
    return hx::IDOK;
  }
  std::vector<std::string> m_texts;
};

inline COLORREF PixelAt(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return RGB(c.red(), c.green(), c.blue());
}

// True when some pixel of the rectangle has the colour.
inline bool HasColor(const QImage& image, const QRect& rect, COLORREF color) {
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && PixelAt(image, x, y) == color) return true;
  return false;
}

// A view of the given class over a buffer, shown at a fixed size with the focus.
template <class View = CColorTextView>
struct ViewFixture {
  explicit ViewFixture(const std::vector<std::string>& lines, QSize size = QSize(400, 300))
      : buffer(MakeBuffer(lines)), view(std::make_unique<View>()) {
    view->resize(size);
    view->AttachToBuffer(buffer.get());
    view->show();
    view->activateWindow();
    view->setFocus();
    QApplication::processEvents();
    if (!view->IsFocused()) {
      QFocusEvent in(QEvent::FocusIn);
      QApplication::sendEvent(view.get(), &in);
    }
  }
  ~ViewFixture() {
    view.reset();
    buffer->ReleaseAll();
  }
  QWidget* port() const { return view->viewport(); }
  QImage Grab() const { return view->viewport()->grab().toImage(); }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(view.get(), Qt::Key(key), mods);
  }
  std::unique_ptr<CColorTextBuffer> buffer;
  std::unique_ptr<View> view;
};

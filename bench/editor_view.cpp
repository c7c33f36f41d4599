// The script text view on a 100,000-line script: painting the last screen after a change
// at the top of the text (the parse states of every line before it are computed again),
// and paging through the whole text one screen at a time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <memory>
#include <string>

#include "editor/ColorTextBuffer.h"
#include "editor/ScriptColourParser.h"
#include "editor/view/ColorTextView.h"

namespace {

constexpr int kLines = 100000;

class ScriptView : public CColorTextView {
 public:
  TextParseState ParseLine(TextParseState state, int line, STextBlock* blocks, int& count) override {
    return ColourScriptLine(state, GetLineChars(line), GetLineLength(line), blocks, count);
  }
};

struct Fixture {
  Fixture() {
    buffer.StartEmpty();
    std::string text;
    static const char* const kPattern[] = {
        "// helper: counts the entries of a vector", "class Counter {", "    static Vector entries = Vector();",
        "    Add(item) { VectorAddItem(entries, item); Echo(\"added \" + item); }", "    /* a block comment",
        "       over two lines */ Report() { return 0x1F; }", "};", ""};
    for (int i = 0; i < kLines; ++i) {
      if (i) text += "\r\n";
      text += kPattern[i % 8];
    }
    int endLine, endChar;
    buffer.InsertTextNoUndo(nullptr, 0, 0, text, endLine, endChar);
    view.resize(800, 600);
    view.AttachToBuffer(&buffer);
    image = QImage(view.viewport()->size(), QImage::Format_RGB32);
  }
  ~Fixture() {
    view.DetachFromBuffer();
    buffer.ReleaseAll();
  }
  void Paint() { view.viewport()->render(&image); }

  CColorTextBuffer buffer;
  ScriptView view;
  QImage image;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_PaintLastScreenAfterTopChange(benchmark::State& state) {
  Fixture& f = Shared();
  f.view.MoveTextEnd(false);
  int endLine, endChar;
  for (auto _ : state) {
    f.buffer.InsertTextNoUndo(nullptr, 0, 0, "/", endLine, endChar);  // opens a comment at the top
    f.Paint();
    f.buffer.DeleteTextNoUndo(nullptr, 0, 0, 0, 1);
  }
}
BENCHMARK(BM_PaintLastScreenAfterTopChange)->Unit(benchmark::kMillisecond);

void BM_PageThroughTheText(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    f.view.MoveTextStart(false);
    for (int page = 0; page < 100; ++page) {
      f.view.MovePageDown(false);
      f.Paint();
    }
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PageThroughTheText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The design canvas on a crowded form: painting 2,000 controls at zoom 2 through the
// viewport (the paint a scroll or a repaint costs), and dragging one control across all
// of them, each pointer move followed by the repaint it asks for. Runs on Qt's offscreen
// platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "DesignerControls.h"
#include "designer/DiagramEditor.h"
#include "designer/model/ControlItems.h"
#include "designer/model/DiagramEntityContainer.h"

namespace {

constexpr int kControls = 2000;
constexpr int kColumns = 50;

// A form of kControls controls of every kind, in rows, on a paper that holds them.
void FillDesign(CDiagramEntityContainer& container) {
  container.SetVirtualSize(CSize(kColumns * 60 + 20, (kControls / kColumns) * 30 + 20));
  for (int i = 0; i < kControls; ++i) {
    CDiagramEntity* item = hxbench::NewControlOfKind(i);
    const double x = 10 + (i % kColumns) * 60.0, y = 10 + (i / kColumns) * 30.0;
    item->SetRect(x, y, x + 50, y + 22);
    container.Add(item);
  }
}

// A canvas at zoom 2 over the crowded form, shown at a usual window size.
struct Canvas {
  CDiagramEntityContainer container{nullptr, kFormMode};
  CDiagramEditor editor;
  Canvas() {
    FillDesign(container);
    editor.Create(&container, CSize(1200, 800));
    editor.SetZoom(2.0);
    editor.show();
    QApplication::processEvents();
  }
  void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons held) {
    const QPointF local(x, y);
    QMouseEvent event(type, local, editor.viewport()->mapToGlobal(local), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &event);
  }
};

void BM_PaintAtZoom2(benchmark::State& state) {
  Canvas canvas;
  QImage image(canvas.editor.viewport()->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    canvas.editor.viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintAtZoom2)->Unit(benchmark::kMillisecond);

// One drag: press on the first control, move across the visible ones in 20-pixel steps,
// repainting after each move, and release.
void BM_DragAcrossItems(benchmark::State& state) {
  Canvas canvas;
  const int width = canvas.editor.viewport()->width(), height = canvas.editor.viewport()->height();
  for (auto _ : state) {
    canvas.Mouse(QEvent::MouseButtonPress, 30, 30, Qt::LeftButton);
    int x = 30, y = 30;
    for (int step = 0; step < 40; ++step) {
      x = 30 + (step * 20) % (width - 60);
      y = 30 + (step * 12) % (height - 60);
      canvas.Mouse(QEvent::MouseMove, x, y, Qt::LeftButton);
      canvas.editor.viewport()->repaint();
    }
    canvas.Mouse(QEvent::MouseButtonRelease, x, y, Qt::NoButton);
    // Back to the start so every run drags the same item the same way.
    canvas.Mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton);
    canvas.Mouse(QEvent::MouseMove, 30, 30, Qt::LeftButton);
    canvas.Mouse(QEvent::MouseButtonRelease, 30, 30, Qt::NoButton);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_DragAcrossItems)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

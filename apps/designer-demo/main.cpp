// Shows the design canvas with a few items: the paper, grid, margins and a selection.
// With an argument, saves a grab of the window to that PNG file and quits.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "designer/DiagramEditor.h"
#include "designer/model/DiagramEntity.h"
#include "designer/model/DiagramLine.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CDiagramEntityContainer container;
  container.SetVirtualSize(CSize(500, 320));
  container.SetUndoStackSize(20);
  const double rects[][4] = {{24, 24, 160, 64}, {24, 88, 240, 120}, {280, 40, 440, 200}};
  for (const auto& r : rects) {
    auto* item = new CDiagramEntity();
    item->SetRect(r[0], r[1], r[2], r[3]);
    container.Add(item);
  }
  auto* line = new CDiagramLine();
  line->SetRect(40, 180, 220, 260);
  container.Add(line);
  container.GetAt(2)->Select(true);

  CDiagramEditor editor;
  editor.Create(&container, CSize(640, 420));
  editor.ShowMargin(true);
  editor.SetPaperResizable(true);
  editor.setWindowTitle("Design canvas");
  editor.show();
  if (argc > 1) {
    const QString path = QString::fromLocal8Bit(argv[1]);
    QTimer::singleShot(300, [&editor, &app, path] {
      if (!editor.grab().save(path, "PNG")) fprintf(stderr, "cannot write %s\n", qPrintable(path));
      app.quit();
    });
  }
  return app.exec();
}

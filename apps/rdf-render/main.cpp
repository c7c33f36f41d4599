// rdf-render: renders report definitions into a PDF file.
//
//   rdf-render [--first F] [--last F] [--field NAME=TEXT]... [--rows GRID=FILE]...
//              [--paper Letter|A4] [--resolution DPI] -o OUT.pdf BODY.rdf...
//
// The definitions are loaded (first page, bodies, last page), their data cleared, the
// fields and grid rows (one row a line of FILE) set, and the report printed into a PDF.
// Prints "pages: N". Exit 1 with the error text when a file gives no section, a grid name
// names no grid or the PDF cannot be written; 2 on a usage error.
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "designer/model/TextFile.h"
#include "report/model/ReportGenerator.h"
#include "ui/QtDC.h"

namespace {

int Usage(const char* why) {
  std::fprintf(stderr, "rdf-render: %s\n", why);
  std::fprintf(stderr,
               "usage: rdf-render [--first F] [--last F] [--field NAME=TEXT]... [--rows GRID=FILE]...\n"
               "                  [--paper Letter|A4] [--resolution DPI] -o OUT.pdf BODY.rdf...\n");
  return 2;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "rdf-render: %s\n", text.c_str());
  return 1;
}

bool SplitPair(const std::string& arg, std::pair<std::string, std::string>& out) {
  size_t eq = arg.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  out = {arg.substr(0, eq), arg.substr(eq + 1)};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string first, last, output, paper = "Letter";
  int resolution = 600;
  std::vector<std::pair<std::string, std::string>> fields, rows;
  std::vector<std::string> bodies;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    const char* v = nullptr;
    std::pair<std::string, std::string> pair;
    if (arg == "--first" || arg == "--last" || arg == "-o" || arg == "--paper" || arg == "--resolution" ||
        arg == "--field" || arg == "--rows") {
      if ((v = value(arg.c_str())) == nullptr) return Usage(("missing value of " + arg).c_str());
    }
    if (arg == "--first") {
      first = v;
    } else if (arg == "--last") {
      last = v;
    } else if (arg == "-o") {
      output = v;
    } else if (arg == "--paper") {
      paper = v;
      if (paper != "Letter" && paper != "A4") return Usage("the paper is Letter or A4");
    } else if (arg == "--resolution") {
      char* end = nullptr;
      long dpi = std::strtol(v, &end, 10);
      if (*end != '\0' || dpi < 36 || dpi > 2400) return Usage("the resolution is 36 to 2400 dots per inch");
      resolution = int(dpi);
    } else if (arg == "--field" || arg == "--rows") {
      if (!SplitPair(v, pair)) return Usage((arg + " takes NAME=VALUE").c_str());
      (arg == "--field" ? fields : rows).push_back(pair);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else {
      bodies.push_back(arg);
    }
  }
  if (output.empty()) return Usage("no output file (-o OUT.pdf)");
  if (bodies.empty()) return Usage("no report definition");

  // Offscreen without a display, as the command-line host does.
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);

  CReportGenerator report;
  report.SetReportName(bodies.front());
  auto load = [&](const std::string& path, int32_t type) {
    if (report.LoadSectionFromFile(path, type)) return true;
    std::string why = report.GetErrorText();
    Fail(path + ": " + (why.empty() ? "no section: no line of it is a report item" : why));
    return false;
  };
  if (!first.empty() && !load(first, SectionFirstPage)) return 1;
  for (const std::string& body : bodies)
    if (!load(body, SectionBody)) return 1;
  if (!last.empty() && !load(last, SectionLastPage)) return 1;

  report.ClearData();
  for (const auto& [name, text] : fields) report.SetFieldText(name, text);
  for (const auto& [grid, file] : rows) {
    if (report.GetObjectKind(grid, -1) != kDrawGrid) return Fail("no grid named " + grid);
    CTextFile reader("", "\n");
    std::string path = file;
    std::vector<std::string> lines;
    if (!reader.ReadTextFile(path, lines)) return Fail(file + ": " + reader.GetErrorMessage());
    if (!report.SetGridRows(grid, lines)) return Fail("no body grid named " + grid);
  }

  QPdfWriter writer(QString::fromStdString(output));
  writer.setResolution(resolution);
  writer.setPageSize(QPageSize(paper == "A4" ? QPageSize::A4 : QPageSize::Letter));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  writer.setTitle(QString::fromStdString(bodies.front()));
  CQtDC dc(&writer);
  if (!dc.IsActive()) return Fail(output + ": the PDF file cannot be written");
  int32_t pages = report.Paginate();
  if (!report.Print(&dc)) return Fail(output + ": the PDF file cannot be written");
  std::printf("pages: %d\n", pages);
  return 0;
}

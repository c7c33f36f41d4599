// A page printed into a PDF through the page device, read back with poppler's pdftotext
// -bbox (word boxes in points from the page's top-left corner) and pdfimages -list.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "../../runtime/print/BmpWriter.h"
#include "../../runtime/print/PrintTestSupport.h"
#include "runtime/print/VMPage.h"
#include "runtime/print/VMPrintRegion.h"
#include "runtime/print/VMTableDefinition.h"
#include "ui/PageDevice.h"

extern char** environ;

namespace {

struct Box {
  double xMin, yMin, xMax, yMax;
};

// Runs a program with its standard output into a file; its exit status.
int RunTool(const std::vector<std::string>& args, const std::string& output) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every word of the PDF with its box (the first box of a word that appears twice).
std::multimap<std::string, Box> Words(const std::string& html) {
  std::multimap<std::string, Box> words;
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.emplace(m[5].str(), Box{std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()),
                                  std::stod(m[4].str())});
  }
  return words;
}

constexpr double kInch = 72.0;
constexpr double kOffset = 0.25 * kInch;  // the printable band is centred on 8.5-inch paper

}  // namespace

TEST(PagePdf, WordsLandWhereThePagePutThem) {
  TempDir dir;
  const std::string pdf = dir.Path("page.pdf");
  BmpSpec spec;
  spec.iWidth = spec.iHeight = 8;
  spec.fnPixel = [](int x, int) { return x < 4 ? 0xFF0000u : 0x0000FFu; };
  ASSERT_TRUE(WriteFile(dir.Path("logo.bmp"), BuildBmp(spec)));

  {
    CPageDeviceOptions options;
    options.sPaper = "Letter";
    options.iOrientation = 1;
    std::string error;
    std::unique_ptr<CPageDevice> device = CPageDevice::OpenPdf(pdf, &error, options);
    ASSERT_NE(device, nullptr) << error;
    VMPage* page = new VMPage(*device->GetPageCreateParams());
    EXPECT_EQ(page->GetState().iHorzOffset, 150);  // a quarter inch at 600 dpi
    page->SetFont("Liberation Sans");
    const uint32_t line = kPageStyleSingleLine | kPageStyleNoClip;

    page->PrintText(1.0, 1.0, line | kPageStyleBold, 14, "%s", "Invoice");
    double x = 1.0;
    page->PrintTextNextColumn(1.5, x, line, 10, "%s", "Customer:");
    page->PrintText(1.5, -1.0, line, 10, "%s", " Acme");
    page->PrintTextColumn(2.0, 1.0, 3.0, 3.0, kPageStyleNoClip, 10, "alpha beta gamma delta epsilon zeta eta theta");
    page->PrintRotatedText(6.0, 7.0, 8.0, 8.0, line, 12, "Sideways", 900);

    VMPrintRegion* region = page->CreateRegion(4.0, 1.0, 5.5, 4.0, kPageFillLightGray);
    ASSERT_NE(region, nullptr);
    region->DrawTitle("Summary", 12, 0, 0);
    region->DrawBorder();
    page->PrintTextInRegion(region, 0.1, 0.1, line, 10, "%s", "Inside");

    VMTableDefinition* table = new VMTableDefinition();
    table->ApplyScriptDefaults();
    table->SetOrigin(1.0, 6.0);
    table->SetRightMargin(5.0);
    table->SetColumnCount(3);
    table->AddColumn(0, 2.0, "Item", 0);
    table->AddColumn(1, 1.0, "Qty", 0);
    table->AddColumn(2, 1.0, "", 0);
    table->SetRowCount(3);
    page->PrintTable(table);
    page->PrintTableCell(table, 0, 0, 0, 0, "%s", "Widget");
    page->PrintTableCell(table, 2, 1, 0, 0, "%d", 12);

    EXPECT_EQ(page->PrintBitmap(8.5, 1.0, 9.5, 2.0, dir.Path("logo.bmp").c_str()), 1);
    page->Release();
    table->Release();
    EXPECT_TRUE(device->Finish());
  }

  const std::string html = dir.Path("page.html");
  ASSERT_EQ(RunTool({"pdftotext", "-bbox", pdf, html}, dir.Path("pdftotext.out")), 0) << "pdftotext (poppler-utils) failed";
  std::multimap<std::string, Box> words = Words(ReadAll(html));
  auto find = [&](const std::string& w) -> Box {
    auto it = words.find(w);
    EXPECT_NE(it, words.end()) << "no word " << w;
    return it == words.end() ? Box{-1, -1, -1, -1} : it->second;
  };

  Box invoice = find("Invoice");
  EXPECT_NEAR(invoice.xMin, 1.0 * kInch + kOffset, 3);
  EXPECT_NEAR(invoice.yMin, 1.0 * kInch, 5);
  EXPECT_GT(invoice.yMax - invoice.yMin, 10);  // 14 points

  // "Acme" continues on the same line where "Customer:" ended.
  Box customer = find("Customer:"), acme = find("Acme");
  EXPECT_NEAR(acme.yMin, customer.yMin, 1);
  EXPECT_GT(acme.xMin, customer.xMax);
  EXPECT_LT(acme.xMin, customer.xMax + 8);

  // The column wraps inside its box, two inches wide.
  for (const char* w : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"}) {
    Box b = find(w);
    EXPECT_GE(b.xMin, 1.0 * kInch + kOffset - 1) << w;
    EXPECT_LE(b.xMax, 3.0 * kInch + kOffset + 1) << w;
    EXPECT_GE(b.yMin, 2.0 * kInch - 1) << w;
  }
  EXPECT_GT(find("theta").yMin, find("alpha").yMin + 10);  // on a later line

  // Rotated text runs upwards from its top-left corner.
  Box sideways = find("Sideways");
  EXPECT_GT(sideways.yMax - sideways.yMin, 2 * (sideways.xMax - sideways.xMin));
  EXPECT_NEAR(sideways.xMin, 7.0 * kInch + kOffset, 4);
  EXPECT_NEAR(sideways.yMax, 6.0 * kInch, 4);

  // The region's title is at its top, and what is printed in the region starts below it.
  Box summary = find("Summary"), inside = find("Inside");
  EXPECT_GE(summary.yMin, 4.0 * kInch);
  EXPECT_LT(summary.yMax, 4.0 * kInch + 24 + 1);  // a band of two point sizes
  EXPECT_GE(inside.yMin, summary.yMax);
  EXPECT_NEAR(inside.xMin, 1.1 * kInch + kOffset, 3);

  // The table: titles in the header band, cells in their columns and rows.
  Box item = find("Item"), qty = find("Qty"), col3 = find("Col"), widget = find("Widget"), twelve = find("12");
  const double top = 6.0 * kInch, band = 125 / 600.0 * kInch;
  for (const Box& title : {item, qty, col3}) {
    EXPECT_GE(title.yMin, top - 1);
    EXPECT_LE(title.yMax, top + band + 1);
  }
  EXPECT_LT(item.xMax, 3.0 * kInch + kOffset);                          // first column: 1..3 inches
  EXPECT_GT(qty.xMin, 3.0 * kInch + kOffset);                           // second: 3..4
  EXPECT_LT(qty.xMax, 4.0 * kInch + kOffset);
  EXPECT_GT(col3.xMin, 4.0 * kInch + kOffset);                          // third: 4..5
  EXPECT_GE(widget.yMin, top + band);                                   // row 0
  EXPECT_LE(widget.yMax, top + 2 * band + 1);
  EXPECT_GE(twelve.yMin, top + 3 * band);                               // row 2
  EXPECT_GT(twelve.xMin, 3.0 * kInch + kOffset);

  // One 8 x 8 bitmap, red on the left and blue on the right, one inch square at 1 inch
  // (plus the page offset) across and 8.5 inches down.
  const std::string list = dir.Path("images.txt");
  ASSERT_EQ(RunTool({"pdfimages", "-list", pdf}, list), 0);
  std::string images = ReadAll(list);
  std::regex row(R"(\n\s*1\s+0\s+image\s+8\s+8\s)");
  EXPECT_TRUE(std::regex_search(images, row)) << images;
  ASSERT_EQ(RunTool({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf, dir.Path("render")}, dir.Path("ppm.out")), 0);
  QImage render(QString::fromStdString(dir.Path("render.png")));
  ASSERT_FALSE(render.isNull());
  const int bmpLeft = int(1.0 * kInch + kOffset), bmpTop = int(8.5 * kInch);
  // (The renderer's colour handling may move a channel by a few steps.)
  auto near = [&](int x, int y, QColor want) {
    QColor got = render.pixelColor(x, y);
    return std::abs(got.red() - want.red()) < 12 && std::abs(got.green() - want.green()) < 12 &&
           std::abs(got.blue() - want.blue()) < 12;
  };
  EXPECT_TRUE(near(bmpLeft + 10, bmpTop + 30, Qt::red));
  EXPECT_TRUE(near(bmpLeft + 60, bmpTop + 30, Qt::blue));
  EXPECT_TRUE(near(bmpLeft - 4, bmpTop + 30, Qt::white));
  EXPECT_TRUE(near(bmpLeft + 10, bmpTop + 76, Qt::white));
}

TEST(PagePdf, DevicesThatCannotOpenSaySo) {
  std::string error;
  EXPECT_EQ(CPageDevice::OpenPdf("/nonexistent-dir/x.pdf", &error), nullptr);
  EXPECT_NE(error.find("cannot write the PDF file"), std::string::npos) << error;
  CPageDeviceOptions options;
  options.sPaper = "Tabloid-ish";
  EXPECT_EQ(CPageDevice::OpenPdf("/tmp/x.pdf", &error, options), nullptr);
  EXPECT_NE(error.find("unknown paper size"), std::string::npos);
  EXPECT_EQ(CPageDevice::OpenPrinter("No Such Printer 42", &error), nullptr);
  EXPECT_NE(error.find("No Such Printer 42"), std::string::npos);
}

// Fuzzes the design-file reader: the input is loaded as a design file is, each of its lines
// goes through the field getters, the header reader, both item readers and a report-mode
// head. A line an item accepts must write a line that reads back to the same text; the
// stored container must store the same bytes after a reload, and then takes snapshots,
// undo, redo, copy and paste.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "designer/model/ControlItems.h"
#include "designer/model/DesignFile.h"
#include "designer/model/FormExport.h"
#include "forms/model/XMLFormParser.h"
#include "designer/model/DesignLineTokenizer.h"
#include "designer/model/DiagramClipboardHandler.h"
#include "designer/model/DiagramEntityContainer.h"
#include "designer/model/DiagramLine.h"

namespace {

class CReportHead : public CDiagramEntity {
 public:
  CReportHead() : CDiagramEntity(kReportMode) {}
  CDiagramEntity* Clone() const override {
    auto* clone = new CReportHead();
    clone->Copy(this);
    return clone;
  }
};

CDiagramEntity* PlainOrLine(const std::string& line) {
  if (CDiagramEntity* item = CDiagramEntity::CreateFromString(line)) return item;
  return CDiagramLine::CreateLineFromString(line);
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// An item of the line's own type word reads the line; what it writes must read back to
// the same text.
template <typename Item>
void RoundTrip(const std::string& line) {
  // A line without exactly one ":" has no type word, and no item has an empty one.
  if (CDesignLineTokenizer(line, ':').GetSize() != 2) return;
  Item probe;
  std::string rest = line;
  probe.SetType(probe.ExtractTypeWord(rest));
  std::string head = line;
  if (!probe.ParseCommonHead(head)) return;
  std::string written = probe.GetLine();
  Item again;
  again.SetType(probe.GetType());
  std::string text = written;
  Check(again.ParseCommonHead(text));
  Check(again.GetLine() == written);
}

void Getters(const std::string& line, char delimiter) {
  CDesignLineTokenizer tok(line, delimiter);
  for (int i = -1; i <= tok.GetSize(); ++i) {
    std::string s;
    int32_t n;
    int16_t h;
    double d;
    uint32_t w;
    uint8_t b;
    tok.GetString(i, s);
    tok.GetInt(i, n);
    tok.GetShort(i, h);
    tok.GetDouble(i, d);
    tok.GetDWord(i, w);
    tok.GetBool(i, b);
  }
}

}  // namespace

// The input as a form design of controls: it stores the same bytes after a reload, and its
// export reads back with exactly its controls and only their generated actions.
void FormDesignPass(std::string_view bytes, CDiagramClipboardHandler& clipboard) {
  CDiagramEntityContainer form(&clipboard);
  if (!hx::LoadDesign(form, bytes, hx::CreateControlFromLine, "input", nullptr)) return;
  std::string stored = hx::StoreDesign(form);
  CDiagramEntityContainer reloaded(&clipboard);
  Check(hx::LoadDesign(reloaded, stored, hx::CreateControlFromLine, "stored", nullptr));
  Check(hx::StoreDesign(reloaded) == stored);
  size_t actions = 0;
  for (const CDiagramEntity* item : reloaded.GetData()) {
    const std::string text = item->WriteActionXml();
    for (size_t at = text.find("<CTRL_ACTION"); at != std::string::npos; at = text.find("<CTRL_ACTION", at + 1))
      ++actions;
  }
  CXMLFormParser parser([] { return nullptr; });
  const XmlFormModel* model = parser.Parse(hx::ExportXmlFormText(reloaded));
  Check(model != nullptr && model->size() == 1);
  const XmlFormPage& page = *model->begin()->second;
  Check(page.m_vecControls.size() == reloaded.GetData().size());
  size_t read = 0;
  for (const auto& entry : page.m_mapActions) read += entry.second.size();
  Check(read == actions);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CDiagramClipboardHandler clipboard;

  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    size_t stop = end == std::string_view::npos ? bytes.size() : end;
    std::string line(bytes.substr(at, stop - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end == std::string_view::npos ? bytes.size() : end + 1;
    Getters(line, ',');
    Getters(line, ':');
    CDiagramEntityContainer header(&clipboard);
    header.ParseHeaderLine(line);
    std::unique_ptr<CDiagramEntity> plain(CDiagramEntity::CreateFromString(line));
    std::unique_ptr<CDiagramEntity> drawn(CDiagramLine::CreateLineFromString(line));
    if (drawn) drawn->HitTest(drawn->GetRect().TopLeft());
    RoundTrip<CDiagramEntity>(line);
    RoundTrip<CReportHead>(line);
  }

  FormDesignPass(bytes, clipboard);

  CDiagramEntityContainer form(&clipboard);
  if (!hx::LoadDesign(form, bytes, PlainOrLine, "input", nullptr)) return 0;
  std::string stored = hx::StoreDesign(form);
  CDiagramEntityContainer reloaded(&clipboard);
  Check(hx::LoadDesign(reloaded, stored, PlainOrLine, "stored", nullptr));
  Check(hx::StoreDesign(reloaded) == stored);

  reloaded.SetUndoStackSize(3);
  reloaded.Snapshot();
  reloaded.SelectAll();
  reloaded.CopyAllSelected();
  reloaded.Paste();
  reloaded.Group();
  reloaded.Snapshot();
  reloaded.PasteAt(CPoint(5, 5));
  reloaded.Undo();
  reloaded.Redo();
  reloaded.Undo();
  reloaded.Undo();
  if (CDiagramEntity* first = reloaded.GetAt(0)) {
    first->Select(true);
    reloaded.SendMessageToObjects(CMD_DUPLICATE, true, nullptr, nullptr, true);
    reloaded.SendMessageToObjects(CMD_CUT, true, nullptr, nullptr, true);
  }
  hx::StoreDesign(reloaded);
  return 0;
}

// The editor's model on a large script: loading a 100,000-line file, colouring every
// line as the script view does when it draws them, and saving the text again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/ColorTextBuffer.h"
#include "editor/ScriptColourParser.h"

namespace {

// Sets the length of the generated script and is also the item count behind the lines-per-second
// figures, so the two stay in step.
constexpr int kLines = 100000;

// A folder with a generated script of kLines lines mixing code, comments, strings,
// directives and numbers. Removed at exit.
class ScriptFile {
 public:
  ScriptFile() {
    // mkdtemp fills in the X characters inside the string's own storage, which is why the pattern
    // is a modifiable string and not a constant.
    std::string pattern = std::filesystem::temp_directory_path() / "hx-bench-editor-XXXXXX";
    m_dir = mkdtemp(pattern.data());
    m_path = m_dir + "/big.orvin";
    m_copy = m_dir + "/copy.orvin";
    // These are printf formats that receive one int, so each may hold at most one %d, and a
    // literal percent sign must be doubled. The seventh entry opens a block comment that the
    // eighth closes, so the parse state has to pass from one line to the next.
    static const char* const kPattern[] = {
        "#import \"library.orvin\"",
        "// helper number %d: counts the entries of a vector",
        "class Counter%d {",
        "    static Vector entries = Vector();",
        "    Counter%d(x) { this.total = x * 0x1F + 1.5e3; }",
        "    Add(item) { VectorAddItem(entries, item); Echo(\"added \\\"\" + item + \"\\\"\"); }",
        "    /* a block comment that runs",
        "       over two lines */ Report() { return StringLength(IntToString(%d)); }",
        "};",
        "",
    };
    std::string text;
    char line[256];
    const int patternLines = static_cast<int>(sizeof kPattern / sizeof kPattern[0]);
    for (int i = 0; i < kLines; ++i) {
      snprintf(line, sizeof line, kPattern[i % patternLines], i);
      text += line;
      // Line ends go between lines and not after the last, so 99,999 of them make exactly 100,000
      // lines. The last line is the empty pattern.
      if (i + 1 < kLines) text += "\r\n";
    }
    FILE* f = fopen(m_path.c_str(), "wbe");
    if (f) {
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
    m_iBytes = static_cast<int64_t>(text.size());
  }
  // Removing the whole folder also takes the copy that the saving cases write.
  ~ScriptFile() { std::filesystem::remove_all(m_dir); }

  const std::string& path() const { return m_path; }
  const std::string& copy() const { return m_copy; }
  int64_t bytes() const { return m_iBytes; }

 private:
  std::string m_dir;
  std::string m_path;
  std::string m_copy;
  int64_t m_iBytes = 0;
};

// The script is generated on the first call, which the cases make before their timed loops, and
// the static's destructor removes the folder at exit.
const ScriptFile& Script() {
  static ScriptFile file;
  return file;
}

// Colours every line with blocks, carrying the state from line to line; returns the
// number of blocks made so that the work cannot be dropped.
int64_t ColourAll(const CColorTextBuffer& buffer, std::vector<STextBlock>& blocks) {
  int64_t total = 0;
  // Each line's end state is the next line's start state, so the lines must be coloured in order
  // from the first; a line inside a block comment cannot be recognised on its own.
  TextParseState state = 0;
  for (int i = 0; i < buffer.CountLines(); ++i) {
    int length = buffer.LineLength(i);
    // The array only grows. A caller that keeps it between passes pays for the allocations in the
    // first pass, and later passes measure the colouring alone.
    if (static_cast<int>(blocks.size()) < TextBlockRoom(length)) {
      blocks.resize(static_cast<size_t>(TextBlockRoom(length)));
    }
    int count = 0;
    state = ColourScriptLine(state, buffer.LineText(i), length, blocks.data(), count);
    total += count;
  }
  return total;
}

void BM_Load(benchmark::State& state) {
  const ScriptFile& file = Script();
  for (auto _ : state) {
    CColorTextBuffer buffer;
    if (!buffer.ReadBufferFromFile(file.path().c_str())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buffer.CountLines());
    // Releasing the lines is part of the timed pass, since every iteration loads into a new
    // buffer.
    buffer.ReleaseAll();
  }
  state.SetBytesProcessed(state.iterations() * file.bytes());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// The file is loaded once before the loop, so only the colouring is timed.
void BM_ColourEveryLine(benchmark::State& state) {
  const ScriptFile& file = Script();
  CColorTextBuffer buffer;
  if (!buffer.ReadBufferFromFile(file.path().c_str())) state.SkipWithError("read failed");
  std::vector<STextBlock> blocks;
  for (auto _ : state) benchmark::DoNotOptimize(ColourAll(buffer, blocks));
  state.SetItemsProcessed(state.iterations() * kLines);
  buffer.ReleaseAll();
}
BENCHMARK(BM_ColourEveryLine)->Unit(benchmark::kMillisecond);

// The state-only pass the view makes for lines above the first one it draws.
void BM_StatesOfEveryLine(benchmark::State& state) {
  const ScriptFile& file = Script();
  CColorTextBuffer buffer;
  if (!buffer.ReadBufferFromFile(file.path().c_str())) state.SkipWithError("read failed");
  for (auto _ : state) {
    TextParseState parse = 0;
    int count = 0;
    for (int i = 0; i < buffer.CountLines(); ++i) {
      // With a null block array only the returned state is of use here; count is passed because
      // the parameter is a reference. Set beside BM_ColourEveryLine, the figure shows what making
      // the blocks adds.
      parse = ColourScriptLine(parse, buffer.LineText(i), buffer.LineLength(i), nullptr, count);
    }
    benchmark::DoNotOptimize(parse);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  buffer.ReleaseAll();
}
BENCHMARK(BM_StatesOfEveryLine)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  const ScriptFile& file = Script();
  CColorTextBuffer buffer;
  if (!buffer.ReadBufferFromFile(file.path().c_str())) state.SkipWithError("read failed");
  for (auto _ : state) {
    // Saves to the second path, so the generated script stays as it was for the cases that load
    // it. Later iterations write over the same copy.
    if (!buffer.WriteBufferToFile(file.copy().c_str())) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * file.bytes());
  buffer.ReleaseAll();
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// Opening, drawing every line once and saving: the whole round.
void BM_LoadColourSave(benchmark::State& state) {
  const ScriptFile& file = Script();
  // Kept outside the loop so that its room is reused, while the text buffer is new in each round.
  std::vector<STextBlock> blocks;
  for (auto _ : state) {
    CColorTextBuffer buffer;
    if (!buffer.ReadBufferFromFile(file.path().c_str())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(ColourAll(buffer, blocks));
    if (!buffer.WriteBufferToFile(file.copy().c_str())) state.SkipWithError("write failed");
    buffer.ReleaseAll();
  }
  // Counts lines, not bytes, so the rate compares with the colouring cases and not directly with
  // BM_Load or BM_Save.
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LoadColourSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

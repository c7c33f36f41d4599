// Random edits, undo and redo against a plain vector-of-lines model of the buffer.
#include <gtest/gtest.h>

#include <random>

#include "EditorTestSupport.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// The model: lines with their flag words, changed by the buffer's rules. An insertion
// splits its text at every CR (CR LF counting as one break); the part before the
// insertion point keeps the line's flags and new lines start with none. A deletion joins
// the first and last lines of its range; the first line keeps its flags.
struct Model {
  Lines lines;
  std::vector<uint32_t> flags;

  // Returns the end position of the insertion.
  CTextPosition Insert(CTextPosition at, const std::string& text, int& loneCRs) {
    Lines pieces;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r') {
        piece += text[i];
        continue;
      }
      pieces.push_back(piece);
      piece.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      } else {
        ++loneCRs;
      }
    }
    pieces.push_back(piece);
    std::string& line = lines[at.y];
    std::string tail = line.substr(at.x);
    line.resize(at.x);
    line += pieces[0];
    for (size_t k = 1; k < pieces.size(); ++k) {
      lines.insert(lines.begin() + at.y + static_cast<long>(k), pieces[k]);
      flags.insert(flags.begin() + at.y + static_cast<long>(k), 0u);
    }
    int endLine = at.y + static_cast<int>(pieces.size()) - 1;
    CTextPosition end(static_cast<int>(lines[endLine].size()), endLine);
    lines[endLine] += tail;
    return end;
  }

  void Delete(CTextPosition start, CTextPosition end) {
    std::string joined = lines[start.y].substr(0, start.x) + lines[end.y].substr(end.x);
    lines.erase(lines.begin() + start.y + 1, lines.begin() + end.y + 1);
    flags.erase(flags.begin() + start.y + 1, flags.begin() + end.y + 1);
    lines[start.y] = joined;
  }
};

std::vector<uint32_t> FlagsOf(const CColorTextBuffer& buffer) {
  std::vector<uint32_t> flags;
  for (int i = 0; i < buffer.CountLines(); ++i) flags.push_back(buffer.GetLineFlagWord(i));
  return flags;
}

class RandomEdits : public ::testing::TestWithParam<const char*> {};

TEST_P(RandomEdits, MatchTheModelThroughUndoAndRedo) {
  const std::string path = std::string(HX_TEST_DATA) + "/" + GetParam();
  // Each character of an inserted text: CR, LF and NUL among ordinary bytes.
  const std::string alphabet = "ab \t\r\n\0\r\n"s;

  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int below) {
      return below <= 1 ? 0 : static_cast<int>(random() % static_cast<unsigned>(below));
    };

    TestBuffer buffer;
    ASSERT_TRUE(buffer.ReadBufferFromFile(path.c_str()));
    Model model{LinesOf(buffer), FlagsOf(buffer)};
    const Lines initial = model.lines;
    RecordingView view;
    buffer.AttachView(&view);

    // The text after each applied record, and which records start a group, worked out
    // by the grouping rules independently of the buffer.
    std::vector<Lines> states{model.lines};
    std::vector<bool> groupStarts;
    size_t position = 0;
    bool pending = false;
    int expectedAsserts = 0;
    AssertCounter asserts;

    auto record = [&]() {
      states.resize(position + 1);
      groupStarts.resize(position);
      groupStarts.push_back(pending || position == 0);
      pending = false;
      states.push_back(model.lines);
      ++position;
    };
    auto randomPosition = [&]() {
      int line = pick(static_cast<int>(model.lines.size()));
      return CTextPosition(pick(static_cast<int>(model.lines[line].size()) + 1), line);
    };

    for (int step = 0; step < 250; ++step) {
      int choice = pick(100);
      if (choice < 12 && position > 0) {
        CTextPosition at;
        ASSERT_TRUE(buffer.UndoStep(at));
        do {
          --position;
        } while (!groupStarts[position]);
        model.lines = states[position];
        model.flags = FlagsOf(buffer);  // restored lines come back without flags
      } else if (choice < 20 && position < groupStarts.size()) {
        CTextPosition at;
        ASSERT_TRUE(buffer.RedoStep(at));
        do {
          ++position;
        } while (position < groupStarts.size() && !groupStarts[position]);
        model.lines = states[position];
        model.flags = FlagsOf(buffer);
      } else if (choice < 26) {
        int line = pick(static_cast<int>(model.lines.size()));
        uint32_t bit = LineBookmarkFlag(pick(10));
        bool set = pick(3) != 0;
        buffer.ChangeLineFlag(line, bit, set, false);
        model.flags[line] = set ? (model.flags[line] | bit) : (model.flags[line] & ~bit);
      } else {
        // A group of one to three edits, merged with the previous group now and then.
        bool merge = pick(4) == 0;
        buffer.OpenUndoGroup(merge);
        pending = position == 0 || !merge;
        int edits = 1 + pick(3);
        int recorded = 0;
        for (int e = 0; e < edits; ++e) {
          CTextPosition start = randomPosition();
          if (pick(2) == 0) {
            std::string text;
            for (int n = pick(7); n > 0; --n) {
              text += alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
            }
            int endLine = 0;
            int endChar = 0;
            ASSERT_TRUE(buffer.InsertTextUndoable(&view, start.y, start.x, text, endLine,
                                                  endChar, EA_TYPING));
            CTextPosition end = model.Insert(start, text, expectedAsserts);
            EXPECT_EQ(CTextPosition(endChar, endLine), end);
            record();
            ++recorded;
          } else {
            CTextPosition end = randomPosition();
            if (end < start) std::swap(start, end);
            if (start == end) continue;
            ASSERT_TRUE(buffer.DeleteTextUndoable(&view, start.y, start.x, end.y, end.x,
                                                  EA_DELETE));
            model.Delete(start, end);
            record();
            ++recorded;
          }
        }
        // The view closes the groups in which it edited something.
        bool withView = pick(2) == 0 && recorded > 0;
        buffer.CloseUndoGroup(withView ? &view : nullptr);
        if (withView && position > 0) pending = true;
      }
      ASSERT_EQ(LinesOf(buffer), model.lines) << "step " << step;
      ASSERT_EQ(FlagsOf(buffer), model.flags) << "step " << step;
      ASSERT_EQ(static_cast<size_t>(buffer.GetUndoPosition()), position);
      ASSERT_EQ(static_cast<size_t>(buffer.GetUndoRecordCount()), groupStarts.size());
    }

    const Lines last = model.lines;
    CTextPosition at;
    while (buffer.HasUndoStep()) ASSERT_TRUE(buffer.UndoStep(at));
    EXPECT_EQ(LinesOf(buffer), initial);
    EXPECT_FALSE(buffer.IsModified());
    while (buffer.HasRedoStep()) ASSERT_TRUE(buffer.RedoStep(at));
    EXPECT_EQ(LinesOf(buffer), states.back());
    if (position == groupStarts.size()) {
      EXPECT_EQ(LinesOf(buffer), last);
    }
    // Only the CRs without an LF in inserted texts were reported; undo and redo found
    // every record consistent with the text.
    EXPECT_EQ(asserts.count(), AssertCounter::Expected(expectedAsserts)) << AssertCounter::Report();
    buffer.DetachView(&view);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RandomEdits,
                         ::testing::Values("cr.txt", "crcrlf.txt", "nul.txt", "mixed-lf.txt",
                                           "lfcr-lf.txt", "empty.txt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace

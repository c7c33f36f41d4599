#pragma once
// The text of one script document: an array of lines, each with a 32-bit flag word
// (bookmarks, breakpoint, execution point, error mark), the one place where text changes.
// Every insertion and deletion goes through the buffer, which tells each attached view
// what changed together with a context that moves the view's stored positions across the
// change. The buffer also keeps the read-only and modified states, the line-end style of
// the file the text came from, and the undo history with its groups.
//
// Lines hold 8-bit characters with explicit lengths (a NUL byte is an ordinary
// character) and no line-end characters. The buffer belongs to the user-interface thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/BufferView.h"
#include "editor/TextBufferTypes.h"
#include "editor/UndoRecord.h"
#include "editor/UpdateContext.h"

class CColorTextBuffer {
 public:
  // Position fix-up for an insertion whose text now runs from start to end.
  class CInsertContext : public CUpdateContext {
   public:
    CInsertContext() = default;
    CInsertContext(CTextPosition start, CTextPosition end) : m_ptStart(start), m_ptEnd(end) {}
    void AdjustPoint(CTextPosition& point) override;

    CTextPosition m_ptStart;
    CTextPosition m_ptEnd;
  };

  // Position fix-up for a deletion of the range start to end.
  class CDeleteContext : public CUpdateContext {
   public:
    CDeleteContext() = default;
    CDeleteContext(CTextPosition start, CTextPosition end) : m_ptStart(start), m_ptEnd(end) {}
    void AdjustPoint(CTextPosition& point) override;

    CTextPosition m_ptStart;
    CTextPosition m_ptEnd;
  };

  // One line: its characters (not NUL-terminated), length, allocated capacity and flags.
  struct SLineInfo {
    std::unique_ptr<char[]> m_pcText;
    int m_iLength = 0;
    int m_iCapacity = 0;
    uint32_t m_dwFlags = 0;
  };

  static constexpr int kUndoLimit = 1024;
  static constexpr int kReadBlockSize = 32768;
  static constexpr const char* kTempFilePrefix = "CRE";
  static constexpr const char* kBackupSuffix = ".bak";
  // String-table numbers of the action texts, in the order of the EditAction codes.
  static constexpr int kActionNameIds[11] = {8619, 8620, 8621, 8622, 8624, 8625,
                                             8626, 8627, 8628, 8623, 8629};

  // Storage for n characters: always a multiple of 16 and greater than n.
  static constexpr int LineCapacityFor(int n) { return (n / 16 + 1) * 16; }

  CColorTextBuffer();
  CColorTextBuffer(const CColorTextBuffer&) = delete;
  CColorTextBuffer& operator=(const CColorTextBuffer&) = delete;
  // The owner calls ReleaseAll first; destroying an initialised buffer is reported.
  virtual ~CColorTextBuffer();

  // Text of an EditAction code (0 to 10) in text; false and an empty text for any other.
  virtual bool ActionName(int action, std::string& text);
  // Stores the modified flag; a derived buffer passes it on to its document.
  virtual void MarkModified(bool modified);
  bool IsModified() const { return m_bModified; }

  // --- set-up and release -----------------------------------------------------------
  // One empty line, not read-only, not modified, empty history; views get HINT_RESET.
  bool StartEmpty(LineEndStyle style = LINE_END_CRLF);
  // Frees lines and undo records; the buffer becomes uninitialised. No notification.
  void ReleaseAll();
  bool IsInitialised() const { return m_bInitialised; }

  // Reads a file into an uninitialised buffer; LINE_END_AUTO detects the style from the
  // first block. False (buffer left uninitialised, no lines) when the file cannot be read.
  bool ReadBufferFromFile(const char* path, LineEndStyle style = LINE_END_AUTO);
  // Writes the lines through a "CRE" temporary file in the target's folder that replaces
  // the target in one rename (keeping the previous file as path + ".bak" when the backup
  // flag is set). With clearModified, the buffer is marked unmodified and the saved
  // position follows the undo position. False leaves the target, the text, the modified
  // flag and the saved position as they were.
  bool WriteBufferToFile(const char* path, LineEndStyle style = LINE_END_AUTO,
                         bool clearModified = true);
  bool GetCreateBackup() const { return m_bCreateBackup; }
  void SetCreateBackup(bool backup) { m_bCreateBackup = backup; }

  // --- lines ---------------------------------------------------------------------------
  // A new line of length characters of text (-1: up to the terminating NUL; null text:
  // empty) with flag word 0, appended (position -1) or inserted before line position.
  void PutLine(const char* text, int length = -1, int position = -1);
  // Appends length characters (-1: up to the NUL) to a line, growing its storage by the
  // capacity rule when needed.
  void AppendToLine(int line, const char* text, int length = -1);
  int CountLines() const;
  int LineLength(int line) const;
  // The line's characters, not NUL-terminated, valid until the next change.
  const char* LineText(int line) const;
  std::string_view LineView(int line) const;
  int LineCapacity(int line) const;
  uint32_t GetLineFlagWord(int line) const;

  bool IsReadOnly() const;
  void ChangeReadOnly(bool readOnly);
  LineEndStyle GetLineEndStyle() const;
  void SetLineEndStyle(LineEndStyle style);

  // --- flags ---------------------------------------------------------------------------
  int FirstLineWithFlag(uint32_t bits) const;
  // Index (0 to 31) of the only set bit of word, or -1.
  static int SingleBitIndex(uint32_t word);
  int LineOfSingleFlag(uint32_t bit) const;
  // Sets or clears one bit on a line (-1: the first line carrying it, clearing only).
  // With unique and set, the first line that carried the bit loses it first.
  void ChangeLineFlag(int line, uint32_t bit, bool set, bool unique = true);
  // The next or previous line with LINE_NAMELESS_MARK, wrapping around once, or -1.
  int NextMarkedLine(int line) const;
  int PreviousMarkedLine(int line) const;

  // --- text ----------------------------------------------------------------------------
  // The characters from start to end (start strictly before end) with separator (null:
  // CR LF) between lines. False and an empty text on a bad range.
  bool CopyRange(int startLine, int startChar, int endLine, int endChar, std::string& text,
                 const char* separator = nullptr) const;
  // Change the text without an undo record. Insertion splits text at CR LF and at a CR
  // alone; an LF alone is an ordinary character. False on a read-only buffer.
  bool DeleteTextNoUndo(BufferView* source, int startLine, int startChar, int endLine,
                        int endChar);
  bool InsertTextNoUndo(BufferView* source, int line, int character, std::string_view text,
                        int& endLine, int& endChar);

  // --- undo ----------------------------------------------------------------------------
  void OpenUndoGroup(bool mergeWithPrevious = false);
  void CloseUndoGroup(BufferView* source = nullptr);
  // Records an edit. A deletion's text that spans lines is taken as its line pieces
  // joined with CR LF.
  void RecordUndo(bool insert, CTextPosition start, CTextPosition end, std::string_view text,
                  int action);
  bool InsertTextUndoable(BufferView* source, int line, int character, std::string_view text,
                          int& endLine, int& endChar, int action);
  bool DeleteTextUndoable(BufferView* source, int startLine, int startChar, int endLine,
                          int endChar, int action);
  bool HasUndoStep() const;
  bool HasRedoStep() const;
  void DescribeUndoStep(std::string& text);
  void DescribeRedoStep(std::string& text);
  // Revert or repeat one group; position is where the caller puts the cursor. False (and
  // nothing changes) without a step or on a read-only buffer.
  bool UndoStep(CTextPosition& position);
  bool RedoStep(CTextPosition& position);

  int GetUndoRecordCount() const { return static_cast<int>(m_aUndoRecords.size()); }
  const SUndoRecord& GetUndoRecord(int index) const { return m_aUndoRecords[index]; }
  int GetUndoPosition() const { return m_iUndoPosition; }
  // The undo position at which the text equals the saved file, or -1 when that state is
  // no longer in the history.
  int GetSavedPosition() const { return m_iSavedPosition; }
  int GetUndoLimit() const { return m_iUndoLimit; }
  bool IsUndoGroupOpen() const { return m_bUndoGroupOpen; }

  // --- views ---------------------------------------------------------------------------
  void AttachView(BufferView* view);
  void DetachView(BufferView* view);
  void NotifyViews(BufferView* source, CUpdateContext* context, uint32_t hints, int line = -1);

 private:
  bool IsValidLine(int line) const;
  bool IsValidPosition(int line, int character) const;
  SLineInfo MakeLine(const char* text, int length) const;
  void PutLineAt(SLineInfo line, int position);
  // Inserts line pieces at a position: the first joins the line, every further one starts
  // a new line. Fills the end position and notifies like InsertTextNoUndo.
  void InsertPieces(BufferView* source, int line, int character,
                    const std::vector<std::string_view>& pieces, int& endLine, int& endChar);
  std::vector<std::string_view> RangePieces(CTextPosition start, CTextPosition end) const;
  void RecordUndoPieces(bool insert, CTextPosition start, CTextPosition end,
                        std::string_view text, std::vector<int> pieceLengths, int action);
  static std::vector<std::string_view> RecordPieces(const SUndoRecord& record);
  void RevertRecord(const SUndoRecord& record, bool undo, CTextPosition& position);
  void AdjustModifiedAfterStep();
  void RemoveFrontRecords(int count);
  void ResetHistory();

  bool m_bInitialised = false;
  bool m_bReadOnly = false;
  bool m_bModified = false;
  LineEndStyle m_nLineEndStyle = LINE_END_CRLF;
  bool m_bCreateBackup = false;
  int m_iUndoLimit = kUndoLimit;
  std::vector<SLineInfo> m_aLines;
  std::vector<SUndoRecord> m_aUndoRecords;
  int m_iUndoPosition = 0;
  int m_iSavedPosition = 0;
  bool m_bUndoGroupOpen = false;
  bool m_bGroupStartPending = false;
  std::vector<BufferView*> m_lpViews;
};

// Cuts text into line pieces by the insertion rule: a piece ends at a CR; CR LF is one
// break, a CR alone is a break as well. loneCRs (optional) counts the CRs without an LF.
std::vector<std::string_view> SplitInsertedText(std::string_view text, int* loneCRs = nullptr);

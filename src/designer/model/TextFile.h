#pragma once
// Whole text files as arrays of lines or as one text, the way the designers and the report
// renderer read and write them.
//
// Line operations behave as the classic text-mode stream did: every line feed written is
// stored as CR LF (also inside lineEnd), and CR LF reads back as the end of one line, so
// lines come back without their CR. The string operations write bytes unchanged. A file
// name left empty is asked for through the chooser that the GUI sets (none set: the user
// "cancelled"); the chosen path is stored back into the caller's name.
//
// Errors: a failed open keeps the platform's text for it (at most 255 bytes, never cut
// inside a UTF-8 character); a cancel reports nothing; a missing control reports "Bad
// Window handle as parameter". Every operation but the two appends clears the text first.
// Caller's thread; nothing is shared but the chooser pointer, which the GUI sets once.
#include <string>
#include <vector>

// What the file dialog is asked for.
struct CTextFileRequest {
  bool bSave = false;
  std::string sFilter;            // "form-files (*.form)|*.form|All Files (*.*)|*.*||", or ""
  std::string sDefaultExtension;  // without the dot
};

class ITextFileChooser {
 public:
  virtual ~ITextFileChooser() = default;
  // True with the chosen full path; false when the user cancels.
  virtual bool Choose(const CTextFileRequest& request, std::string& path) = 0;
};

// Installs the chooser the text files ask (null: every question is a cancel). The caller
// keeps ownership.
void SetTextFileChooser(ITextFileChooser* chooser);
ITextFileChooser* GetTextFileChooser();

// The small part of an edit control and a list box that loading and saving need.
class ITextEditControl {
 public:
  virtual ~ITextEditControl() = default;
  virtual bool IsWindow() const = 0;
  virtual std::string GetWindowText() const = 0;
  virtual void SetWindowText(const std::string& text) = 0;
};

class IListBoxControl {
 public:
  virtual ~IListBoxControl() = default;
  virtual bool IsWindow() const = 0;
  virtual int GetCount() const = 0;
  virtual std::string GetText(int index) const = 0;
  virtual void AddString(const std::string& text) = 0;
};

class CTextFile {
 public:
  CTextFile(const std::string& extension = std::string(), const std::string& lineEnd = "\n");
  virtual ~CTextFile();

  bool ReadTextFile(std::string& name, std::vector<std::string>& lines);
  bool ReadTextFileAsString(std::string& name, std::string& text);
  bool WriteLinesToFile(std::string& name, const std::vector<std::string>& lines);
  bool WriteStringToFile(std::string& name, const std::string& text);
  bool AppendStringToFile(std::string& name, const std::string& text);
  bool AppendLinesToFile(std::string& name, const std::vector<std::string>& lines);

  bool LoadIntoEdit(std::string& name, ITextEditControl* edit);
  bool LoadIntoListBox(std::string& name, IListBoxControl* list);
  bool SaveFromEdit(std::string& name, ITextEditControl* edit);
  bool SaveFromListBox(std::string& name, IListBoxControl* list);

  std::string GetErrorMessage() const { return m_sErrorMessage; }
  std::string GetDefaultExtension() const { return m_sExtension; }

  // Asks the chooser for a name; true when the user chose one.
  virtual bool AskForFileName(bool save, std::string& name);

 protected:
  void ClearError() { m_sErrorMessage.clear(); }
  bool IsValidWindow(const ITextEditControl* edit);
  bool IsValidWindow(const IListBoxControl* list);

 private:
  enum class Open { kRead, kCreate, kAppend };
  // An open descriptor, -1 on failure (the error text then set) or a cancelled name.
  int OpenFile(std::string& name, Open how, bool save);
  bool WriteBytes(int fd, const std::string& bytes);
  void SetErrorFromErrno(int err);
  // Lines as text mode stores them: each followed by lineEnd, every LF as CR LF.
  std::string TextModeBytes(const std::vector<std::string>& lines) const;

  std::string m_sErrorMessage;
  std::string m_sExtension;
  std::string m_sLineEnd;
};

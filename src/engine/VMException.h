#pragma once
// The engine's one error object. Created with new and thrown as a pointer; whoever finishes
// with it deletes it through the virtual destructor.
#include <ostream>

#include "engine/VMString.h"

class VMException {
 public:
  enum Kind { KIND_INFO = 0, KIND_WARNING = 1, KIND_ERROR = 2, KIND_FATAL = 3 };

  // An engine error raised in sourceFile at line.
  VMException(const char* sourceFile, int line, const char* description, int kind);
  // A collection error: the description is the text of the code.
  VMException(const char* sourceFile, int line, int code, int kind);
  virtual ~VMException();

  // Shows the report in a message box; returns 1 when it asked the application to quit.
  virtual int Show();
  // Writes the kind prefix, the one-line report and a line end.
  virtual std::ostream& Write(std::ostream& out);
  virtual void SetLocation(const char* sourceFile, int line);

  void Clear();

  // "Error[%s][%d] Location[%s](%d)" and, with a description, " Description: %s ".
  VMString GetReport() const;
  static const char* CollectionErrorText(int code);
  static const char* KindPrefix(int kind);

  const VMString& GetDescription() const { return m_sDescription; }
  const VMString& GetErrorName() const { return m_sErrorName; }
  const VMString& GetLocation() const { return m_sLocation; }
  int GetLine() const { return m_iLine; }
  int GetErrorCode() const { return m_iErrorCode; }
  int GetKind() const { return m_iKind; }
  void SetDescription(const char* text) { m_sDescription = text; }
  void SetErrorName(const char* text) { m_sErrorName = text; }

 private:
  VMString m_sDescription;
  VMString m_sErrorName;
  VMString m_sLocation;
  int m_iLine = 0;
  int m_iErrorCode = 0;
  int m_iKind = 0;
};

// Raises an engine error from the current source line.
#define VM_THROW(description, kind) throw new VMException(__FILE__, __LINE__, (description), (kind))

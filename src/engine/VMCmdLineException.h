#pragma once
// The error of the command-line option parser, thrown as a pointer; its message is
// followed by the usage text of the options when they are known.
#include <string>

class VMCmdLineOptions;

class VMCmdLineException {
 public:
  // The message unchanged, or FormatUsage(message) of options when given.
  VMCmdLineException(const char* message, const VMCmdLineOptions* options);
  virtual ~VMCmdLineException();

  // Replaces the message (null is refused and keeps the old one).
  virtual void SetError(const char* lpszError);
  // Writes the message to standard error (or, when the process has none, to its console);
  // false when neither can be had.
  bool Report() const;

  const std::string& GetMessage() const { return m_sMessage; }

 private:
  std::string m_sMessage;
};

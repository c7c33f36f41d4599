#pragma once
// The regular-expression engine with its own copy of the subject text.
#include "net/regex/VMRegExCore.h"

class VMRegExWrapper : public VMRegExCore {
 public:
  VMRegExWrapper();
  ~VMRegExWrapper() override;

  int Match(const VMString& subject);
  bool OnMatch(int start, int length) override;
  const VMString& GetSubject() const { return m_sOwnSubject; }

 private:
  VMString m_sOwnSubject;
};

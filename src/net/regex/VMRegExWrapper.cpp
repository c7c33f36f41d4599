/*
 * Match copies the subject into m_sOwnSubject first, so GetSubject returns the text last matched,
 * whatever the caller does.
 */
#include "net/regex/VMRegExWrapper.h"

VMRegExWrapper::VMRegExWrapper() = default;

VMRegExWrapper::~VMRegExWrapper() = default;

int VMRegExWrapper::Match(const VMString& subject) {
  m_sOwnSubject = subject;
  return VMRegExCore::Match(m_sOwnSubject);
}

bool VMRegExWrapper::OnMatch(int start, int length) { return VMRegExCore::OnMatch(start, length); }

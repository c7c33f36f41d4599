/*
 * Looks up and replaces named values in a map that a derived class attaches, under a recursive
 * lock that several contexts can hold in common.
 */
#include "engine/CAppContext.h"

#include "engine/AppEnvField.h"

CThreadSafeAppContext::CThreadSafeAppContext() : m_poLock(std::make_shared<std::recursive_mutex>()) {}

CThreadSafeAppContext::~CThreadSafeAppContext() = default;

bool CThreadSafeAppContext::SetValue(const char* name, AppEnvField* value) {
  std::lock_guard<std::recursive_mutex> lock(*m_poLock);
  if (!m_poValues || !name) return false;
  auto it = m_poValues->find(name);
  if (it == m_poValues->end()) {
    m_poValues->emplace(name, value);
    return true;
  }
  AppEnvField* old = it->second;
  it->second = value;
  // Storing the same pointer again is not a replacement; reporting it would hand OnValueReplaced a
  // value that is still in the map.
  if (old && old != value) OnValueReplaced(old);
  return true;
}

AppEnvField* CThreadSafeAppContext::GetValue(const char* name) {
  std::lock_guard<std::recursive_mutex> lock(*m_poLock);
  if (!m_poValues || !name) return nullptr;
  auto it = m_poValues->find(name);
  return it == m_poValues->end() ? nullptr : it->second;
}

void CThreadSafeAppContext::ShareLock(CThreadSafeAppContext& host) {
  if (&host == this) return;
  // m_poLock itself is swapped without locking, so share the lock before other threads use this
  // context.
  m_poLock = host.m_poLock;
  m_bOwnsLock = false;
}

#pragma once
// The application context of an engine: the named values (AppEnvField) a host shares
// with its scripts and the text output of template processing. The compiler, the
// interpreter, the machine and the built-ins reach the host only through it.
//
// CThreadSafeAppContext keeps the named values in an ordered map (names compared
// case-sensitively) that a host attaches; every access to the map takes the context's
// lock. Contexts that share one map must share one lock: ShareLock makes a context guard
// the map with another context's lock from then on.
#include <map>
#include <memory>
#include <mutex>
#include <string>

class AppEnvField;

using AppEnvFieldMap = std::map<std::string, AppEnvField*>;

class CAppContext {
 public:
  virtual ~CAppContext() = default;
  // Stores value under name; the context (its map) then holds the value.
  virtual bool SetValue(const char* name, AppEnvField* value) = 0;
  // The value stored under name, or null; it stays owned by the map.
  virtual AppEnvField* GetValue(const char* name) = 0;
  // Writes text to the template output.
  virtual bool Write(const char* text) = 0;
};

class CThreadSafeAppContext : public CAppContext {
 public:
  CThreadSafeAppContext();
  CThreadSafeAppContext(const CThreadSafeAppContext&) = delete;
  CThreadSafeAppContext& operator=(const CThreadSafeAppContext&) = delete;
  ~CThreadSafeAppContext() override;

  // No map: false, and the caller keeps value. Otherwise an entry of that name is
  // dropped from the map (its value goes to OnValueReplaced), value is put in, true.
  bool SetValue(const char* name, AppEnvField* value) override;
  AppEnvField* GetValue(const char* name) override;
  virtual CThreadSafeAppContext* GetContextObject() { return this; }

  // From now on the map is guarded by host's lock (which this context does not own).
  void ShareLock(CThreadSafeAppContext& host);
  bool OwnsLock() const { return m_bOwnsLock; }
  std::recursive_mutex& GetLock() { return *m_poLock; }

 protected:
  // A value that SetValue took out of the map (called under the lock). The value may
  // still be in use by an engine that looked it up: it must outlive the run. Here it is
  // left to whoever owns the map's values.
  virtual void OnValueReplaced(AppEnvField* old) {}

  AppEnvFieldMap* m_poValues = nullptr;

 private:
  std::shared_ptr<std::recursive_mutex> m_poLock;
  bool m_bOwnsLock = true;
};

#pragma once
// What the output-capturing process runner tells a debugger: one notification after each
// chunk of a child's output it reads. The engine's debugger hook implements it (or passes
// it to a hook of its own); a run without a debugger passes none.
class VMProcessOutputHook {
 public:
  virtual ~VMProcessOutputHook() = default;
  virtual void OnProcessOutput() = 0;
};

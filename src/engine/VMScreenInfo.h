#pragma once
// The common base of the engine's compiler-side objects (the scanner and the compiler)
// and of the virtual machine: its only member is the virtual destructor, so that each can
// be destroyed through a base pointer.
class VMScreenInfo {
 public:
  VMScreenInfo() = default;
  VMScreenInfo(const VMScreenInfo&) = default;
  VMScreenInfo& operator=(const VMScreenInfo&) = default;
  virtual ~VMScreenInfo() = default;
};

#pragma once
// The engine's growable byte buffer: the object behind BYTEARRRAY values, and the binary
// values of the host facade and the runtime objects.
//
// size is the count of bytes allocated (what reads, hex text and the size built-ins
// refer to), length one past the highest byte written, grow-by the step a write past the
// size adds (-1: the size is fixed). Bytes between length and size are zero.
//
// Out-of-range requests are refused rather than trusted: a negative index reads 0 and
// writes nothing, as does a read at or past the size; a RemoveAt range outside the
// length removes nothing. A closed array (FreeObject) is empty and refuses writes.
#include <cstdint>

#include "engine/VMNativeObject.h"

class VMByteArray : public VMNativeObject {
 public:
  VMByteArray();
  // size = length = grow-by = strlen(text); the characters without the terminator.
  explicit VMByteArray(const char* text);
  // size = length = grow-by = n; n bytes copied.
  VMByteArray(const unsigned char* bytes, int n);
  VMByteArray(const VMByteArray& other);
  VMByteArray& operator=(const VMByteArray& other);
  ~VMByteArray() override;

  // A new buffer of size bytes keeps the first min(new, old) bytes; length is cut to fit.
  void SetSize(int size, int growBy);
  void FreeExtra();
  void RemoveAll();

  int GetSize() const { return m_iSize; }
  int GetLength() const { return m_iLength; }
  int GetGrowBy() const { return m_iGrowBy; }
  unsigned char* GetData() { return m_pData; }
  const unsigned char* GetData() const { return m_pData; }

  // The byte at index; 0 at or past the size and for a negative index.
  unsigned char GetAt(int index) const;
  unsigned char operator[](int index) const { return GetAt(index); }
  unsigned char ElementAt(int index) const { return GetAt(index); }

  void SetAt(int index, unsigned char b);
  // SetAt (index, b) count times, at the same position each time.
  void SetAt(int index, unsigned char b, int count);
  // Writes the other's bytes in use (or n bytes) at index, growing first when needed.
  void SetAt(int index, const VMByteArray& other);
  void SetAt(int index, const char* bytes, int n);

  // SetAt (length, b): returns the new length.
  int Add(unsigned char b);
  // SetAt (length, b): returns the index written.
  int AddAt(unsigned char b);
  // Appends the other's bytes in use (or n bytes); returns the new length.
  int Append(const VMByteArray& other);
  int Append(const char* bytes, int n);

  // Removes count bytes at index: the bytes after them move down, the freed tail is
  // zeroed; the size stays.
  void RemoveAt(int index, int count);

  // Reads count characters of hex text (two digits per byte, high digit first), after a
  // leading "0x" when with0x is set. An odd text length, or a missing "0x", changes nothing.
  void FromHexText(const char* text, int count, bool with0x);
  // Writes "0x" (with0x) and two upper-case digits per byte of the size into out, which
  // must hold 2 x size + 1 (+ 2) bytes; a smaller out gets as many whole bytes as fit.
  void ToHexText(char* out, int outSize, bool with0x) const;

  static char HexDigit(int value);
  static int HexValue(char c);

  int32_t GetElementCount() const override { return m_iLength; }
  bool CopyElementsFrom(const VMNativeObject& source) override;

 protected:
  void OnClose() override { RemoveAll(); }

 private:
  // A zero-filled buffer of newSize bytes that takes the first keep bytes.
  void Reallocate(int newSize, int keep);
  void WriteBlock(int index, const unsigned char* bytes, int n, int growBase);

  unsigned char* m_pData = nullptr;
  int32_t m_iSize = 0;
  int32_t m_iLength = 0;
  int32_t m_iGrowBy = 0;
};

// The byte array the engine uses as a text buffer when values are turned into text.
class VMCharByteArray : public VMByteArray {
 public:
  using VMByteArray::VMByteArray;
  ~VMCharByteArray() override;
};

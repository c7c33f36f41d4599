/*
 * Keeps bytes in a circular buffer between a head index for reading and a tail index for writing,
 * both held below the capacity. Reads and writes split into two copies where the data wraps.
 * Nothing here locks, so threads that share a queue must do so themselves.
 */
#include "net/socket/VMSocketFifoQueue.h"

#include <climits>
#include <cstring>
#include <new>

// Allocates one byte more than asked, for the slot that stays free: size 4 gives 5 bytes. INT_MAX
// is lowered first so that adding one cannot overflow.
VMSocketFifoQueue::VMSocketFifoQueue(int size, int growStep)
    : m_iCapacity((size < 0 ? 0 : (size == INT_MAX ? INT_MAX - 1 : size)) + 1),
      m_iGrowStep(growStep < 0 ? 0 : growStep),
      m_pBuffer(new char[m_iCapacity]),
      m_iHead(0),
      m_iTail(0) {}

VMSocketFifoQueue::~VMSocketFifoQueue() { delete[] m_pBuffer; }

int VMSocketFifoQueue::GetUsed() const {
  if (m_iHead == m_iTail) return 0;
  if (m_iHead < m_iTail) return m_iTail - m_iHead;
  // Wrapped: with capacity 5, head 3 and tail 1 the queue holds 1 + 5 - 3 = 3 bytes.
  return m_iTail + m_iCapacity - m_iHead;
}

int VMSocketFifoQueue::GetFree() const { return m_iCapacity - GetUsed() - 1; }

int VMSocketFifoQueue::Peek(void* destination, int count) const {
  if (destination == nullptr || count <= 0) return 0;
  int used = GetUsed();
  if (count > used) count = used;
  char* out = static_cast<char*>(destination);
  int first = m_iCapacity - m_iHead;  // bytes up to the end of the buffer
  if (first > count) first = count;
  std::memcpy(out, m_pBuffer + m_iHead, first);
  if (count > first) std::memcpy(out + first, m_pBuffer, count - first);
  return count;
}

int VMSocketFifoQueue::Read(void* destination, int count) {
  int taken = Peek(destination, count);
  m_iHead += taken;
  if (m_iHead >= m_iCapacity) m_iHead -= m_iCapacity;
  return taken;
}

int VMSocketFifoQueue::Write(const void* source, int count) {
  if (source == nullptr || count <= 0) return 0;
  int room = GetFree();
  // Capped so the tail never catches up with the head, which would make a full queue look empty.
  if (count > room) count = room;
  const char* in = static_cast<const char*>(source);
  int first = m_iCapacity - m_iTail;
  if (first > count) first = count;
  std::memcpy(m_pBuffer + m_iTail, in, first);
  if (count > first) std::memcpy(m_pBuffer, in + first, count - first);
  m_iTail += count;
  if (m_iTail >= m_iCapacity) m_iTail -= m_iCapacity;
  return count;
}

bool VMSocketFifoQueue::Grow() {
  if (m_iGrowStep == 0 || m_iCapacity > INT_MAX - m_iGrowStep) return false;
  int capacity = m_iCapacity + m_iGrowStep;
  char* buffer = new (std::nothrow) char[capacity];
  if (buffer == nullptr) return false;
  // Peek straightens wrapped data, so it starts at 0 in the new buffer; the old buffer must live
  // until this copy is done.
  int used = Peek(buffer, GetUsed());
  delete[] m_pBuffer;
  m_pBuffer = buffer;
  m_iCapacity = capacity;
  m_iHead = 0;
  m_iTail = used;
  return true;
}

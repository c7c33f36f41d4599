#pragma once
// Byte queues of the socket classes: the queue interface and a ring-buffer queue.

class VMSocketQueueBase {
 public:
  virtual ~VMSocketQueueBase() = default;
  // Bytes queued.
  virtual int GetUsed() const = 0;
  // Bytes that can still be added.
  virtual int GetFree() const = 0;
  // Takes up to count bytes out; returns how many were taken.
  virtual int Read(void* destination, int count) = 0;
  // Copies up to count bytes without taking them; returns how many were copied.
  virtual int Peek(void* destination, int count) const = 0;
  // Adds up to count bytes; returns how many were added.
  virtual int Write(const void* source, int count) = 0;
};

// A ring buffer of a fixed capacity. One byte always stays free, so that head == tail means
// empty. It never grows by itself; Grow adds growStep bytes of room, keeping the bytes in order.
class VMSocketFifoQueue : public VMSocketQueueBase {
 public:
  VMSocketFifoQueue(int size, int growStep = 0);
  ~VMSocketFifoQueue() override;
  VMSocketFifoQueue(const VMSocketFifoQueue&) = delete;
  VMSocketFifoQueue& operator=(const VMSocketFifoQueue&) = delete;

  int GetUsed() const override;
  int GetFree() const override;
  int Read(void* destination, int count) override;
  int Peek(void* destination, int count) const override;
  int Write(const void* source, int count) override;
  virtual bool Grow();

 private:
  int m_iCapacity;
  int m_iGrowStep;
  char* m_pBuffer;
  int m_iHead;
  int m_iTail;
};

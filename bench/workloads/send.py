# A million method sends to one object.
import time


class Counter:
    def __init__(self):
        self.n = 0

    def inc(self):
        self.n = self.n + 1
        return self.n


def main():
    c = Counter()
    i = 0
    while i < 1000000:
        c.inc()
        i = i + 1
    return c.inc() - 1


start = time.perf_counter()
result = main()
print("%.6f %d" % (time.perf_counter() - start, result))

# A million sends of a method that takes an argument and returns this.
import time


class Acc:
    def __init__(self):
        self.n = 0

    def add(self, k):
        self.n = self.n + k
        return self

    def total(self):
        return self.n


def main():
    a = Acc()
    for i in range(1000000):
        a.add(i & 3)
    return a.total()


start = time.perf_counter()
result = main()
print("%.6f %d" % (time.perf_counter() - start, result))

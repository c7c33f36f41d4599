# A 10,000,000-step for loop with ++ and a remainder.
import time


def main():
    n = 10000000
    s = 0
    for i in range(n):
        s = s + i % 7
    return s


start = time.perf_counter()
result = main()
print("%.6f %d" % (time.perf_counter() - start, result))

# 100,000 map inserts under integer keys, then a look-up of each.
import time


def main():
    m = {}
    i = 0
    while i < 100000:
        m[i] = i & 255
        i = i + 1
    s = 0
    i = 0
    while i < 100000:
        s = s + m[i]
        i = i + 1
    return s


start = time.perf_counter()
result = main()
print("%.6f %d" % (time.perf_counter() - start, result))

# 100,000 map inserts under text keys "k" + i, then a read of each.
import time


def main():
    m = {}
    for i in range(100000):
        m["k" + str(i)] = i & 255
    s = 0
    for i in range(100000):
        s = s + m["k" + str(i)]
    return s


start = time.perf_counter()
result = main()
print("%.6f %d" % (time.perf_counter() - start, result))

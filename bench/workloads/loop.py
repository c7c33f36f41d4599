# A counting loop of ten million steps on locals.
import time


def main():
    s = 0
    i = 0
    while i < 10000000:
        s = s + 2
        i = i + 1
    return s


start = time.perf_counter()
result = main()
print("%.6f %d" % (time.perf_counter() - start, result))

# A string built from 100,000 pieces by repeated concatenation.
import time


def main():
    s = ""
    i = 0
    while i < 100000:
        s = s + "x"
        i = i + 1
    return s


start = time.perf_counter()
result = main()
print("%.6f %d" % (time.perf_counter() - start, len(result)))

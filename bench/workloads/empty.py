# An empty entry function: start-up and teardown alone.
import time


def main():
    return 0


start = time.perf_counter()
result = main()
print("%.6f %d" % (time.perf_counter() - start, result))

# Recursive Fibonacci: calls, returns and integer arithmetic.
import time


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


start = time.perf_counter()
result = fib(32)
print("%.6f %d" % (time.perf_counter() - start, result))

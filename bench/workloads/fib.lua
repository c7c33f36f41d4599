-- Recursive Fibonacci: calls, returns and integer arithmetic.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local start = os.clock()
local result = fib(32)
io.write(string.format("%.6f %d\n", os.clock() - start, result))

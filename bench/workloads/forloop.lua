-- A 10,000,000-step for loop with ++ and a remainder.
local function main()
  local n = 10000000
  local s = 0
  for i = 0, n - 1 do
    s = s + i % 7
  end
  return s
end

local start = os.clock()
local result = main()
io.write(string.format("%.6f %d\n", os.clock() - start, result))

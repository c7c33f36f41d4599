-- An empty entry function: start-up and teardown alone.
local function main()
  return 0
end

local start = os.clock()
local result = main()
io.write(string.format("%.6f %d\n", os.clock() - start, result))

-- A counting loop of ten million steps on locals.
local function main()
  local s = 0
  local i = 0
  while i < 10000000 do
    s = s + 2
    i = i + 1
  end
  return s
end

local start = os.clock()
local result = main()
io.write(string.format("%.6f %d\n", os.clock() - start, result))

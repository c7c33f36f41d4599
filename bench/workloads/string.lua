-- A string built from 100,000 pieces by repeated concatenation.
local function main()
  local s = ""
  for i = 0, 99999 do
    s = s .. "x"
  end
  return s
end

local start = os.clock()
local result = main()
io.write(string.format("%.6f %d\n", os.clock() - start, #result))

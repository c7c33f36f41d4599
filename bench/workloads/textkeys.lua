-- 100,000 map inserts under text keys "k" + i, then a read of each.
local function main()
  local m = {}
  for i = 0, 99999 do
    m["k" .. i] = i & 255
  end
  local s = 0
  for i = 0, 99999 do
    s = s + m["k" .. i]
  end
  return s
end

local start = os.clock()
local result = main()
io.write(string.format("%.6f %d\n", os.clock() - start, result))

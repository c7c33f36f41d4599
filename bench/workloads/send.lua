-- A million method sends to one object.
local Counter = {}
Counter.__index = Counter

function Counter.new()
  return setmetatable({n = 0}, Counter)
end

function Counter:inc()
  self.n = self.n + 1
  return self.n
end

local function main()
  local c = Counter.new()
  for i = 0, 999999 do
    c:inc()
  end
  return c:inc() - 1
end

local start = os.clock()
local result = main()
io.write(string.format("%.6f %d\n", os.clock() - start, result))

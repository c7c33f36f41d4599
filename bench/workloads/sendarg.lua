-- A million sends of a method that takes an argument and returns this.
local Acc = {}
Acc.__index = Acc

function Acc.new()
  return setmetatable({n = 0}, Acc)
end

function Acc:add(k)
  self.n = self.n + k
  return self
end

function Acc:total()
  return self.n
end

local function main()
  local a = Acc.new()
  for i = 0, 999999 do
    a:add(i & 3)
  end
  return a:total()
end

local start = os.clock()
local result = main()
io.write(string.format("%.6f %d\n", os.clock() - start, result))

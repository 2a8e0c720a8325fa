-- Benchmark: calls of a function with several arguments.
local function mix(a, b, c, d, e)
  return (a * b + c * d) % 1000 + e
end
local sum = 0
for i = 1, 1000000 do
  sum = sum + mix(i, 3, i % 7, 5, i % 11)
end
print(sum)

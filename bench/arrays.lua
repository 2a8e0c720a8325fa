-- Benchmark: filling an array and summing it again and again.
local a = {}
for k = 1, 100000 do a[k] = k % 100 end
local sum = 0
for pass = 1, 300 do
  for k = 1, 100000 do sum = sum + a[k] end
end
print(sum)

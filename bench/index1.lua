-- Benchmark: indexed writes and reads of a one-dimensional array in
-- counted loops.
local a = {}
for i = 1, 100000 do a[i] = 0 end
local sum = 0
for pass = 1, 50 do
  for i = 1, 100000 do
    a[i] = (i + pass) % 100
  end
  for i = 1, 100000 do
    sum = sum + a[i]
  end
end
print(sum)

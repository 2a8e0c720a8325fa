-- Benchmark: quicksort of an array of integers, by a recursive function.
local a = {}
local seed, sum = 12345, 0

local function sort(lo, hi)
  local i, j = lo, hi
  local pivot = a[(lo + hi) // 2]
  while i <= j do
    while a[i] < pivot do
      i = i + 1
    end
    while a[j] > pivot do
      j = j - 1
    end
    if i <= j then
      a[i], a[j] = a[j], a[i]
      i = i + 1
      j = j - 1
    end
  end
  if lo < j then sort(lo, j) end
  if i < hi then sort(i, hi) end
end

for i = 1, 200000 do
  seed = (seed * 1103 + 12345) % 1000003
  a[i] = seed
end
sort(1, 200000)
for i = 2, 200000 do
  if a[i - 1] > a[i] then print("not sorted at " .. i) end
end
for i = 1, 200000 do
  sum = (sum + a[i] * (i % 7)) % 1000000007
end
print(sum)

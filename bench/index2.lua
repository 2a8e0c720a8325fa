-- Benchmark: indexed writes and reads of a two-dimensional array (a
-- table of rows) in nested counted loops.
local m = {}
for i = 1, 300 do
  local row = {}
  for j = 1, 300 do row[j] = 0 end
  m[i] = row
end
local sum = 0
for pass = 1, 30 do
  for i = 1, 300 do
    for j = 1, 300 do
      m[i][j] = (i * j + pass) % 10
    end
  end
  for i = 1, 300 do
    for j = 1, 300 do
      sum = sum + m[i][j]
    end
  end
end
print(sum)

-- Benchmark: nested loops of scalar arithmetic (scalars are floats in
-- KEPL; the sum is printed with the same format).
local sum = 0.0
for i = 1, 3000 do
  for j = 1, 3000 do
    local x = i * 0.5 + j * 0.25
    sum = sum + x * x / (x + 1)
  end
end
print(string.format("%4.4f", sum))
